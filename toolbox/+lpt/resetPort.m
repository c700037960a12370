function resetPort(port, varargin)
%LPT.RESETPORT  Put PORT back to 0, after any pulse standing there.
%   LPT.RESETPORT(PORT) waits until a pulse of Tavlin's that stands on PORT has written its 0,
%   then writes 0 itself. Use it where a session may end before its last pulse does: Octave's
%   exit runs it for every port LPT.STARTPULSE used; nothing of the toolbox runs when MATLAB
%   exits (a finish.m in userpath can call it on quit and exit), and nothing resets a port when
%   a process is killed or the machine loses power. An onCleanup object in a function runs it
%   however the function ends, an error or Ctrl-C included; in a script it does not, since the
%   object lives on in the caller's workspace (docs/matlab-octave-sessions.md).
%
%   PORT  the port's address, 0 to 0xFFFF, as for LPT.WRITE ('AnyPort', true as there).
%
%   Example:
%     cleanup = onCleanup(@() lpt.resetPort(0x378));   % in the experiment's function
%
%   Errors: lpt:port and lpt:java as for LPT.WRITE.
%
%   See also LPT.STARTPULSE, LPT.WRITE.

% SPDX-License-Identifier: Apache-2.0
if nargin < 1
  error('lpt:usage', 'lpt.resetPort: too few arguments; usage: lpt.resetPort(port)');
end
opts = lpt.impl.options('lpt.resetPort', varargin);
p = lpt.impl.port('lpt.resetPort', port, opts.anyPort);
lpt.impl.call('lpt.resetPort', 'lpt:port', 'tavlin.Port', 'write', p, int32(0));
end
