% SPDX-License-Identifier: Apache-2.0
% Runs in Octave in the emulated PC: the lifecycle of a lab session, in which the toolbox, the
% second class loader, the journal and the exit handler meet. It journals to first.csv, starts
% a pulse of 11, has Octave load Tavlin's classes anew while that pulse stands (the jar leaves
% the class path and comes back), journals the new classes' writes to second.csv, asks for a
% pulse of 44 at a moment 4 s ahead on lpt.now()'s clock, sends a pulse of 22 (called after
% it, so written after it), starts one of 33 and exits in the middle of its 300 ms hold, which
% the exit handler lets end with its own 0, within the shutdown hook's limit.
% Bytes: 11 00 44 00 22 00 33 00; octave-session reads both journals.
%
% usage: octave-cli --norc --quiet --path STAGE octave_lifecycle.m SETUP PORT (see octave_setup.m)
[port, stage] = octave_setup();
journals = fullfile(stage, 'journals');
lpt.journal(fullfile(journals, 'first.csv'));
lpt.startPulse(port, 0x11, 100);
for entry = javaclasspath('-dynamic')
  jar = entry{1};
  javarmpath(jar);
end
javaaddpath(jar);
% The first pulse ends on its own, in the first class loader, while this one waits.
pause(0.5);
lpt.journal(fullfile(journals, 'second.csv'));
% 4 s ahead: the call's first run in these classes took 0.57 s in the emulated PC on a quiet
% host, and a moment already past would be written at once, by this thread.
asked = lpt.now() + 4;
onset = lpt.startPulseAt(port, 0x44, 20, asked);
% The port is free at that moment, so the onset promised is the moment itself, to the
% nanosecond that the toolbox rounds it to.
printf('asked at %.0f ns; onset promised %+.0f ns from it\n', asked * 1e9, (onset - asked) * 1e9);
lpt.pulse(port, 0x22, 20);
lpt.startPulse(port, 0x33, 300);
printf('TAVLIN-DONE 8 writes\n');
exit(0);
