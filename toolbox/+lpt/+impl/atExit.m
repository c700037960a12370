function atExit(unloading)
% Internal to the lpt toolbox: Octave runs this as it exits (PKG_ADD registers it with atexit).
% Octave never runs the JVM's shutdown hooks, so this runs what Tavlin's hook runs
% (tavlin.internal.order.Shutdown), in each class loader whose tavlin classes pulsed or journalled and
% in the current one: the pulses that stand, and the queued or scheduled ones whose code and 0 fit,
% run on for at most the hook's limit, 1 s, then a 0 is written where a code still stands, so that
% a long pulse never holds up the exit; what would not fit is dropped, each said on standard error.
% Every class loader's limit starts before any is waited for, so that two of them take 1 s, not 2.
% Before the journals stop, it clears the base workspace, which Octave clears right after
% this handler anyway: an onCleanup object there, such as a script's
% cleanup = onCleanup(@() lpt.resetPort(0x378)), then makes its reset while the journal still
% records it. (One in a function's workspace ran as exit left the function, before this.)
% PKG_DEL runs it with UNLOADING true: Octave goes on without this handler, so every pulse that
% has not started is dropped, a scheduled one whatever its moment (the unload waits for none), the
% ones that stand end with their own 0s, each port this session started a pulse on gets 0, and
% the journals stop.

% SPDX-License-Identifier: Apache-2.0
s = lpt.impl.state('get');
loaders = s.loaders;
try
  current = javaMethod('getClassLoader', javaMethod('getClass', javaObject('tavlin.ParallelPort', int32(0), '')));
  if ~any(cellfun(@(l) javaMethod('equals', l, current), loaders))
    loaders{end + 1} = current;
  end
catch
  % tavlin.jar is not on the class path now: only the loaders recorded before can pulse or journal.
end
if nargin > 0 && unloading
  for i = 1:numel(loaders)
    invoke(loaders{i}, 'tavlin.internal.order.Shutdown', 'settle', true);
  end
  for port = s.ports
    try
      javaMethod('write', 'tavlin.Port', int32(port), int32(0));
    catch e
      fprintf(2, 'lpt: port 0x%X could not be reset: %s\n', port, lpt.impl.javaMessage(e));
    end
  end
  for i = 1:numel(loaders)
    invoke(loaders{i}, 'tavlin.Journal', 'stop');
  end
  return
end
for i = 1:numel(loaders)
  invoke(loaders{i}, 'tavlin.internal.order.Shutdown', 'startEnding', true);
end
for i = 1:numel(loaders)
  invoke(loaders{i}, 'tavlin.internal.order.Shutdown', 'endPulses');
end
try
  evalin('base', 'clear');
catch e
  fprintf(2, 'lpt: at exit, the base workspace could not be cleared: %s\n', e.message);
end
for i = 1:numel(loaders)
  invoke(loaders{i}, 'tavlin.internal.order.Shutdown', 'run');
end
end

function invoke(loader, cls, method, optional)
% The static method CLS.METHOD, without arguments, of the tavlin classes that LOADER loaded: a
% class path reload leaves classes that javaMethod no longer reaches by name. An OPTIONAL method
% that an older tavlin.jar lacks is left out without a word.
none = javaArray('java.lang.Class', 0);
try
  c = javaMethod('forName', 'java.lang.Class', cls, false, loader);
  javaMethod('invoke', javaMethod('getMethod', c, method, none), [], javaArray('java.lang.Object', 0));
catch e
  [text, thrown] = lpt.impl.javaMessage(e);
  % A jar without the class has nothing of this kind to end.
  missing = strcmp(thrown, 'java.lang.NoSuchMethodException') && nargin > 3 && optional;
  if ~strcmp(thrown, 'java.lang.ClassNotFoundException') && ~missing
    fprintf(2, 'lpt: %s.%s failed: %s\n', cls, method, text);
  end
end
end
