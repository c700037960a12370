function onset = pulse(fn, method, port, code, ms, args, when)
% Internal to the lpt toolbox: lpt.pulse, lpt.startPulse and lpt.startPulseAt, which differ only
% in the Java method they call and, for the last, its moment WHEN in seconds. Everything is
% checked before the call, so nothing is written on a refusal.
% A started pulse's port is noted first, so that Octave's exit finishes the pulse even if it is
% the last; a blocking pulse has written its 0 by the time it returns.

% SPDX-License-Identifier: Apache-2.0
opts = lpt.impl.options(fn, args, nargin > 6);
p = lpt.impl.port(fn, port, opts.anyPort);
c = lpt.impl.byte(fn, 'code', code, 1);
holdMs = lpt.impl.hold(fn, ms);
extra = {};
id = 'lpt:hold';
if nargin > 6
  % A moment too far ahead is the one refusal tavlin.Port adds: the hold is checked here.
  extra = {lpt.impl.when(fn, when, opts.clock)};
  id = 'lpt:when';
end
if ~strcmp(method, 'pulse')
  lpt.impl.state('pulse', double(p));
end
onset = double(lpt.impl.call(fn, id, 'tavlin.Port', method, p, c, holdMs, extra{:})) * 1e-9;
end
