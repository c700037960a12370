function nanos = when(fn, w)
% Internal to the lpt toolbox: a scheduled pulse's moment is one real finite number of seconds
% of any numeric class on the JVM's System.nanoTime() clock (lpt.now), passed to tavlin.Port as
% int64 nanoseconds, the type of its parameter; a logical or text is refused. tavlin.Port itself
% refuses a moment more than an hour ahead, with error lpt:when here.

% SPDX-License-Identifier: Apache-2.0
if ~isnumeric(w) || ~isscalar(w) || ~isreal(w) || ~isfinite(w)
  error('lpt:when', ['%s: moment %s is not a time; nothing was written. Pass one number of ' ...
    'seconds on the clock of lpt.now(), such as lpt.now() + 0.1'], fn, lpt.impl.describe(w));
end
nanos = int64(round(double(full(w)) * 1e9));
end
