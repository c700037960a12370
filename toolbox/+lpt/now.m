function t = now()
%LPT.NOW  The JVM's clock, in seconds: the clock of LPT.STARTPULSEAT's moments and of onsets.
%   T = LPT.NOW() reads Java's System.nanoTime() and returns it in seconds, a double: its step
%   is at most 0.47 ns for the first 48.5 days of that clock (2^22 s; on Linux, the time since
%   boot), 0.93 ns from then, 1.9 ns from 97 days, doubling with each doubling of the time; the
%   journal holds the exact nanoseconds. It is not tic/toc's clock, nor Psychtoolbox's GetSecs:
%   LPT.STARTPULSEAT takes a GetSecs moment with 'Clock', 'GetSecs'.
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
