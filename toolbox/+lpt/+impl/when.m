function nanos = when(fn, w, clock)
% Internal to the lpt toolbox: a scheduled pulse's moment is one real finite number of seconds
% of any numeric class, passed to tavlin.Port as int64 nanoseconds on the JVM's System.nanoTime()
% clock (lpt.now), the type of its parameter; a logical or text is refused. tavlin.Port itself
% refuses a moment more than an hour ahead, with error lpt:when here. A moment past, however far,
% is written at once (int64 saturates: -1e300 s is intmin, which tavlin.Port takes as past).
% With CLOCK 'GetSecs' the moment is on Psychtoolbox's clock, which on Linux is the wall clock,
% slewed by time synchronisation: the offset to the JVM's is taken at this call, from one
% GetSecs read between two of the JVM's clock, whose midpoint it is paired with, so that it
% never drifts; the bracket's width bounds the offset's error by half of it.

% SPDX-License-Identifier: Apache-2.0
if ~isnumeric(w) || ~isscalar(w) || ~isreal(w) || ~isfinite(w)
  error('lpt:when', ['%s: moment %s is not a time; nothing was written. Pass one number of ' ...
    'seconds on the clock of lpt.now(), such as lpt.now() + 0.1'], fn, lpt.impl.describe(w));
end
w = double(full(w));
if nargin < 3 || strcmp(clock, 'JVM')
  nanos = int64(round(w * 1e9));
  return
end
if ~any(exist('GetSecs') == [2 3 5])
  error('lpt:option', ['%s: option ''Clock'', ''GetSecs'' needs Psychtoolbox''s GetSecs, which is not on ' ...
    'the path; nothing was written. Install Psychtoolbox, or pass a moment on lpt.now()''s clock'], fn);
end
before = lpt.impl.call(fn, 'lpt:java', 'java.lang.System', 'nanoTime');
g = GetSecs();
after = lpt.impl.call(fn, 'lpt:java', 'java.lang.System', 'nanoTime');
% The difference first: both are seconds since 1970, whose doubles step by 0.24 us, and it is small.
nanos = int64(round((double(before) + double(after)) / 2 + (w - g) * 1e9));
end
