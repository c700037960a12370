% SPDX-License-Identifier: Apache-2.0
% Runs in Octave in the emulated PC: journals to exit.csv, leaves a reset in the base workspace as
% a script's onCleanup(@() lpt.resetPort(PORT)) does, starts a 20 s pulse of 2A on PORT and exits
% at once. Octave never runs the JVM's shutdown hooks, and clears the base workspace only after
% its exit handlers: the toolbox's handler ends the pulse at the hook's limit, 1 s, rather than
% waiting out its hold, then clears that workspace while the journal still records the reset.
% Bytes: 2A 00 00 (the code, the handler's reset, the onCleanup's write).
%
% usage: octave-cli --norc --quiet --path STAGE octave_exit.m SETUP PORT (see octave_setup.m)
[port, stage] = octave_setup();
lpt.journal(fullfile(stage, 'journals', 'exit.csv'));
cleanup = onCleanup(@() lpt.resetPort(port));
onset = lpt.startPulse(port, 0x2A, 20000);
printf('started at %.0f ns; exiting at %.0f ns\n', onset * 1e9, javaMethod('nanoTime', 'java.lang.System'));
printf('TAVLIN-DONE 3 writes\n');
exit(0);
