function onset = pulse(port, code, ms, varargin)
%LPT.PULSE  Send a trigger pulse: CODE on PORT for MS milliseconds, then 0.
%   ONSET = LPT.PULSE(PORT, CODE, MS) writes CODE to PORT, holds it for at least MS
%   milliseconds, writes 0, and returns once the 0 is written. A pulse that finds another of
%   Tavlin's pulses standing on PORT goes after it, so that neither is shortened. To send a
%   pulse without waiting for its hold, use LPT.STARTPULSE.
%
%   PORT   the port's address, 0 to 0xFFFF, as for LPT.WRITE ('AnyPort', true as there).
%   CODE   the trigger code, a whole number from 1 to 255 of any numeric class, or true (1).
%   MS     the hold in milliseconds, a number of any numeric class, 0 or more: 0.5 is half a
%          millisecond.
%   ONSET  when the code was written: seconds on the JVM's System.nanoTime() clock, taken just
%          after the write. That clock is not tic/toc's; compare onsets with each other and
%          with the journal (LPT.JOURNAL). Seconds as a double: LPT.NOW says how fine.
%
%   Example:
%     lpt.require(0x378);                % once, before the first trial
%     onset = lpt.pulse(0x378, 7, 5);    % code 7 for 5 ms, then 0
%
%   Errors (one line each, nothing written): lpt:port and lpt:java as for LPT.WRITE; lpt:code
%   for a code that is not a whole number from 1 to 255 (0 would be no pulse, 256 would
%   write 0); lpt:hold for a hold that is negative, NaN, infinite or not a number.
%
%   See also LPT.STARTPULSE, LPT.WRITE, LPT.REQUIRE, LPT.JOURNAL.

% SPDX-License-Identifier: Apache-2.0
if nargin < 3
  error('lpt:usage', 'lpt.pulse: too few arguments; usage: onset = lpt.pulse(port, code, ms)');
end
onset = lpt.impl.pulse('lpt.pulse', 'pulse', port, code, ms, varargin);
end
