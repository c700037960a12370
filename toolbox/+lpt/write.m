function write(port, value, varargin)
%LPT.WRITE  Write one byte to an I/O port, such as a parallel port's data register.
%   LPT.WRITE(PORT, VALUE) writes VALUE to PORT, if the kernel grants this process access;
%   otherwise it does nothing and says nothing (LPT.REQUIRE fails loudly instead). The byte
%   stays on the port until the next write: for a trigger that returns to 0, use LPT.PULSE.
%   If one of Tavlin's pulses stands on PORT, the write waits for that pulse's 0 first.
%
%   PORT   the port's address, 0 to 0xFFFF: 888, 0x378 or any numeric class; ports that are
%          never a trigger port (0x00-0x0F, 0x20-0x21, 0x40-0x43, 0x60, 0x64, 0x70-0x71,
%          0x81-0x8F, 0x92, 0xA0-0xA1, 0xB2-0xB3, 0xC0-0xDF, 0x170-0x177, 0x1F0-0x1F7,
%          0x376, 0x3F6, 0xCF8-0xCFF) are refused unless 'AnyPort', true follows.
%   VALUE  the byte, a whole number from 0 to 255 of any numeric class, or a logical.
%
%   Example:
%     lpt.write(0x378, 42)      % data lines of LPT1 show 42 until the next write
%     lpt.write(0x378, 0)
%
%   Errors (one line each, nothing written): lpt:port for a port that is not one whole number
%   from 0 to 0xFFFF (a logical, text, NaN, a fraction) or is never a trigger port; lpt:value
%   for a value that is not a whole number from 0 to 255; lpt:java when tavlin.jar is not on
%   Java's class path or its library cannot load.
%
%   See also LPT.PULSE, LPT.REQUIRE, LPT.RESETPORT, LPT.PORTS.

% SPDX-License-Identifier: Apache-2.0
if nargin < 2
  error('lpt:usage', 'lpt.write: too few arguments; usage: lpt.write(port, value)');
end
opts = lpt.impl.options('lpt.write', varargin);
p = lpt.impl.port('lpt.write', port, opts.anyPort);
v = lpt.impl.byte('lpt.write', 'value', value, 0);
lpt.impl.call('lpt.write', 'lpt:port', 'tavlin.Port', 'write', p, v);
end
