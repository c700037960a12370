function onset = startPulseAt(port, code, ms, when, varargin)
%LPT.STARTPULSEAT  Start a trigger pulse at a moment: CODE on PORT from WHEN, for MS ms, then 0.
%   ONSET = LPT.STARTPULSEAT(PORT, CODE, MS, WHEN) returns at once and never waits. Tavlin's
%   own thread writes CODE as soon as possible after the JVM's clock reaches WHEN, holds it for
%   at least MS milliseconds and writes 0. A moment already past, however far, is written at
%   once. Where another of Tavlin's pulses still stands on PORT at WHEN, or its 0 has not yet
%   stood that pulse's hold, the code starts as soon as that allows, late; the journal
%   (LPT.JOURNAL) holds the moment asked for beside the real onset. A write or pulse to PORT
%   called after this one goes after it: LPT.WRITE to the same port waits for this pulse's 0.
%   ONSET = LPT.STARTPULSEAT(..., 'Clock', 'GetSecs') takes WHEN on Psychtoolbox's GetSecs
%   clock, such as Screen('Flip')'s times: the offset to the JVM's clock is taken at this call,
%   from a GetSecs read between two reads of the JVM's clock, so that it never drifts as the
%   wall clock, which GetSecs is on Linux, is slewed. docs/frame-onsets.md gives what that costs.
%
%   PORT, CODE and MS are as for LPT.PULSE.
%   WHEN   the moment, in seconds on the JVM's System.nanoTime() clock: the clock of LPT.NOW
%          and of the onsets LPT.PULSE returns, not GetSecs's or tic/toc's, unless 'Clock',
%          'GetSecs' says so. One real number, at most an hour ahead.
%   ONSET  the onset it can promise, in seconds on LPT.NOW's clock whichever clock WHEN is on
%          (the journal's clock): WHEN where the port is free then, the write's own time where
%          WHEN had passed, and later where another pulse holds the port.
%
%   Options: 'AnyPort', true as for LPT.WRITE; 'Clock', 'JVM' (the default) or 'GetSecs'.
%
%   Example (Psychtoolbox: each flip's predicted time, on GetSecs's clock):
%     ifi = Screen('GetFlipInterval', win);
%     vbl = Screen('Flip', win);
%     for trial = 1:100
%       % ... draw the next frame
%       lpt.startPulseAt(0x378, condition(trial), 5, vbl + ifi, 'Clock', 'GetSecs');
%       vbl = Screen('Flip', win);               % the code lands at this flip
%     end
%
%   Errors: as for LPT.PULSE; lpt:when for a moment that is not one real finite number, or is
%   more than an hour ahead; lpt:option for an unknown option or clock, or 'GetSecs' without
%   Psychtoolbox on the path; nothing is written then.
%
%   See also LPT.NOW, LPT.STARTPULSE, LPT.PULSE, LPT.JOURNAL.

% SPDX-License-Identifier: Apache-2.0
if nargin < 4
  error('lpt:usage', 'lpt.startPulseAt: too few arguments; usage: onset = lpt.startPulseAt(port, code, ms, when)');
end
onset = lpt.impl.pulse('lpt.startPulseAt', 'startPulseAt', port, code, ms, varargin, when);
end
