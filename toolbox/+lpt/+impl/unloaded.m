function unloaded()
% Internal to the lpt toolbox, run by PKG_DEL as its folder leaves Octave's load path: the
% exit handler cannot run once the folder is gone, so its work is done now, and it is removed.
% The jar stays on Java's class path (see lpt.impl.loaded).

% SPDX-License-Identifier: Apache-2.0
s = lpt.impl.state('get');
if s.atexit
  lpt.impl.atExit(true);
  atexit('lpt.impl.atExit', false);
end
lpt.impl.state('forget');
end
