function onset = startPulseAt(port, code, ms, when, varargin)
%LPT.STARTPULSEAT  Start a trigger pulse at a moment: CODE on PORT from WHEN, for MS ms, then 0.
%   ONSET = LPT.STARTPULSEAT(PORT, CODE, MS, WHEN) returns at once and never waits. Tavlin's
%   own thread writes CODE as soon as possible after the JVM's clock reaches WHEN, holds it for
%   at least MS milliseconds and writes 0. A moment already past is written at once. Where
%   another of Tavlin's pulses still stands on PORT at WHEN, or its 0 has not yet stood that
%   pulse's hold, the code starts as soon as that allows, late; the journal (LPT.JOURNAL) holds
%   the moment asked for beside the real onset. A write or pulse to PORT called after this one
%   goes after it: LPT.WRITE to the same port waits for this pulse's 0.
%
%   PORT, CODE and MS are as for LPT.PULSE.
%   WHEN   the moment, in seconds on the JVM's System.nanoTime() clock: the clock of LPT.NOW
%          and of the onsets LPT.PULSE returns, not GetSecs's or tic/toc's. One real number, at
%          most an hour ahead of LPT.NOW. docs/triggers.md shows how to map a frame's predicted
%          flip time to it.
%   ONSET  the onset it can promise, in the same seconds: WHEN where the port is free then, the
%          write's own time where WHEN had passed, and later where another pulse holds the port.
%
%   Example (Psychtoolbox: GetSecs and the flip times are one clock, LPT.NOW another):
%     offset = lpt.now() - GetSecs();             % measured once: docs/triggers.md
%     vbl = Screen('Flip', win);
%     for trial = 1:100
%       % ... draw the next frame
%       lpt.startPulseAt(0x378, condition(trial), 5, vbl + ifi + offset);
%       vbl = Screen('Flip', win);               % the code lands at this flip
%     end
%
%   Errors: as for LPT.PULSE, and lpt:when for a moment that is not one real finite number,
%   or is more than an hour ahead; nothing is written then.
%
%   See also LPT.NOW, LPT.STARTPULSE, LPT.PULSE, LPT.JOURNAL.

% SPDX-License-Identifier: Apache-2.0
if nargin < 4
  error('lpt:usage', 'lpt.startPulseAt: too few arguments; usage: onset = lpt.startPulseAt(port, code, ms, when)');
end
onset = lpt.impl.pulse('lpt.startPulseAt', 'startPulseAt', port, code, ms, varargin, when);
end
