function opts = options(fn, args, timed)
% Internal to the lpt toolbox: the name-value options that follow a port. 'AnyPort', true lets a
% port that is never a trigger port through (lpt.impl.port). Where TIMED (lpt.startPulseAt),
% 'Clock' names the clock of the moment: 'JVM', lpt.now's, the default, or 'GetSecs',
% Psychtoolbox's (lpt.impl.when).

% SPDX-License-Identifier: Apache-2.0
opts.anyPort = false;
opts.clock = 'JVM';
timed = nargin > 2 && timed;
names = 'the one option is ''AnyPort''';
if timed
  names = 'the options are ''AnyPort'' and ''Clock''';
end
if mod(numel(args), 2) ~= 0
  error('lpt:option', '%s: options come in pairs, such as ''AnyPort'', true; nothing was written', fn);
end
for i = 1:2:numel(args)
  name = args{i};
  value = args{i + 1};
  if ~((ischar(name) && isrow(name)) || (isstring(name) && isscalar(name))) || ...
      ~(strcmpi(name, 'AnyPort') || (timed && strcmpi(name, 'Clock')))
    error('lpt:option', '%s: option %s is unknown; %s; nothing was written', fn, lpt.impl.describe(name), names);
  end
  if strcmpi(name, 'Clock')
    clocks = {'JVM', 'GetSecs'};
    known = ((ischar(value) && isrow(value)) || (isstring(value) && isscalar(value))) && any(strcmpi(value, clocks));
    if ~known
      error('lpt:option', ['%s: option ''Clock'' takes ''JVM'' (lpt.now''s clock) or ''GetSecs'' ' ...
        '(Psychtoolbox''s), not %s; nothing was written'], fn, lpt.impl.describe(value));
    end
    opts.clock = clocks{strcmpi(value, clocks)};
    continue
  end
  if ~isscalar(value) || ~(islogical(value) || (isnumeric(value) && (value == 0 || value == 1)))
    error('lpt:option', '%s: option ''AnyPort'' takes true or false, not %s; nothing was written', ...
      fn, lpt.impl.describe(value));
  end
  opts.anyPort = logical(value);
end
end
