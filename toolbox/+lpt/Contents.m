% lpt: trigger codes to x86 I/O ports from MATLAB and Octave, through Tavlin (tavlin.jar)
%
% Writes and pulses
%   lpt.write       - Write one byte to an I/O port.
%   lpt.pulse       - Send a trigger pulse: a code for some milliseconds, then 0.
%   lpt.startPulse  - Start a trigger pulse and return at once.
%   lpt.startPulseAt - Start a trigger pulse at a moment, such as a frame's flip.
%   lpt.now         - The JVM's clock in seconds, the clock of those moments.
%   lpt.resetPort   - Put a port back to 0, after any pulse standing there.
%
% Before the session
%   lpt.require     - Fail now, with the reason, if writes to a port would have no effect.
%   lpt.check       - Print, and return, why writes might have no effect.
%   lpt.ports       - The machine's parallel ports, with the address to pass.
%   lpt.version     - The versions of this toolbox and of tavlin.jar.
%
% Evidence
%   lpt.journal     - Journal every write to a CSV file, or stop journalling.
%
% In Octave, type help lpt.Contents for this text: Octave answers help lpt with "'lpt' is not
% documented" for any package folder, Contents.m or not.
% Types and errors: docs/matlab-octave.md; install, library and privileges:
% docs/matlab-octave-install.md; ending a session, journals and class path reloads:
% docs/matlab-octave-sessions.md. The toolbox needs MATLAB's Java: it cannot work under
% matlab -nojvm.

% SPDX-License-Identifier: Apache-2.0
