% SPDX-License-Identifier: Apache-2.0
% Runs in Octave in the emulated PC, which has no parallel port: lpt.ports(), then
% lpt.require(PORT), then a pulse of 4D for 2 ms on PORT.
% As root, require returns and the pulse writes 4D 00; without CAP_SYS_RAWIO it raises lpt:access,
% naming the capability, and the script ends before writing anything.
%
% usage: octave-cli --norc --quiet --path STAGE octave_require.m SETUP PORT (see octave_setup.m)
port = octave_setup();
% The emulated PC has no parallel port: lpt.ports() must warn why, with an output or without,
% and print nothing else (Octave's own backtrace of the warning is turned off).
warning('off', 'backtrace');
lastwarn('');
printed = evalc('found = lpt.ports();');
[message, id] = lastwarn();
printf('ports: %d found, warned %s: %s\n', numel(found), id, message);
lastwarn('');
printed = [printed, evalc('lpt.ports()')];
[~, id] = lastwarn();
printf('ports without an output: warned %s; printed [%s]\n', id, strtrim(regexprep(printed, '[^\n]*lpt\.ports: no parallel port found[^\n]*\n?', '')));
try
  lpt.require(port);
  printf('require: returned\n');
  lpt.pulse(port, 0x4D, 2);
  printf('TAVLIN-DONE 2 writes\n');
catch e
  printf('require: %s %s\n', e.identifier, e.message);
  printf('TAVLIN-DONE 0 writes\n');
end
