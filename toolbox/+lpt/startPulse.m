function onset = startPulse(port, code, ms, varargin)
%LPT.STARTPULSE  Start a trigger pulse and return at once: CODE on PORT for MS ms, then 0.
%   ONSET = LPT.STARTPULSE(PORT, CODE, MS) never waits. When PORT is free it writes CODE at
%   once and returns; Tavlin's own thread writes the 0 once MS milliseconds have passed. When
%   another of Tavlin's pulses stands on PORT, it queues this one after it (the 0 between them
%   stands as long as the code before it) and returns the planned onset. A loop whose holds
%   are longer than its trials so falls behind visibly, in the onsets, rather than blocking.
%
%   PORT, CODE, MS and ONSET are as for LPT.PULSE: ONSET is in seconds on the JVM's
%   System.nanoTime() clock, not tic/toc's.
%
%   In Octave the toolbox finishes a pulse that still stands when Octave exits: it waits for
%   its 0 and writes 0 once more. MATLAB gives no such guarantee: make the experiment a
%   function whose onCleanup calls LPT.RESETPORT (in a script, onCleanup does not fire at its
%   end), and add a finish.m (docs/matlab-octave-sessions.md).
%
%   Example, in the experiment's function:
%     cleanup = onCleanup(@() lpt.resetPort(0x378));
%     for trial = 1:100
%       onset(trial) = lpt.startPulse(0x378, condition(trial), 5);
%       % ... draw the next frame at once
%     end
%
%   Errors: as for LPT.PULSE.
%
%   See also LPT.PULSE, LPT.RESETPORT, LPT.JOURNAL.

% SPDX-License-Identifier: Apache-2.0
if nargin < 3
  error('lpt:usage', 'lpt.startPulse: too few arguments; usage: onset = lpt.startPulse(port, code, ms)');
end
onset = lpt.impl.pulse('lpt.startPulse', 'startPulse', port, code, ms, varargin);
end
