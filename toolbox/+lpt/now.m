function t = now()
%LPT.NOW  The JVM's clock, in seconds: the clock of LPT.STARTPULSEAT's moments and of onsets.
%   T = LPT.NOW() reads Java's System.nanoTime() and returns it in seconds, a double exact to
%   the nanosecond for the first 104 days of that clock (on Linux, the time since boot). It is
%   not tic/toc's clock, nor Psychtoolbox's GetSecs: docs/triggers.md shows how to measure the
%   offset between GetSecs and this clock once, so that a flip time maps to a moment here.
%
%   Example:
%     lpt.startPulseAt(0x378, 7, 5, lpt.now() + 0.1);   % code 7 in 100 ms, for 5 ms
%
%   Errors: lpt:java where Java cannot be reached.
%
%   See also LPT.STARTPULSEAT, LPT.PULSE.

% SPDX-License-Identifier: Apache-2.0
t = double(lpt.impl.call('lpt.now', 'lpt:java', 'java.lang.System', 'nanoTime')) * 1e-9;
end
