function p = port(fn, p, anyPort)
% Internal to the lpt toolbox: the port rule, the toolbox's one place for it. A port is one real
% number of any numeric class, whole, from 0 to 0xFFFF: a double such as 888, a hex literal
% such as 0x378 (uint16 from MATLAB R2019b and Octave 7 on, uint8 up to 0xFF), any integer
% class, a uint16 above 0x7FFF included. A logical, text, NaN, Inf, a fraction, a complex
% number or more than one number is refused with error lpt:port naming the argument, and so is
% a port that is never a trigger port, unless ANYPORT. Returns the port as int32, the type of
% tavlin.Port's parameter.

% SPDX-License-Identifier: Apache-2.0
if islogical(p)
  fail(fn, p, 'is a logical, never a port address');
elseif ischar(p) || isstring(p)
  fail(fn, p, 'is text, not a number: write 0x378 without quotes, or hex2dec(''378'')');
elseif ~isnumeric(p) || ~isscalar(p)
  fail(fn, p, 'is not one number');
elseif ~isreal(p)
  fail(fn, p, 'is complex');
end
p = full(p);
if isnan(p)
  fail(fn, p, 'is NaN, not a number');
elseif isinf(p)
  fail(fn, p, 'is infinite');
elseif p ~= fix(p)
  fail(fn, p, 'is not a whole number');
elseif p < 0 || p > 65535
  fail(fn, p, 'is outside 0 to 0xFFFF');
end
p = int32(p);
if ~anyPort
  neverSafe(fn, double(p));
end
end

function neverSafe(fn, p)
% The ports that are never a trigger port, refused as the command line refuses them without
% --any-port: a write there can mask interrupts, stop the timer, steer DMA, reach a disk, run
% firmware code, reset the PC or reconfigure PCI.
% Each row: first and last port, in hex, and what sits there. A copy of the rows of
% packaging/never-safe-ports.tsv, kept here so that a port is refused before Java is reached;
% build.never_safe fails where the two differ.
ranges = {
  '00',  '0F',  'the first DMA controller'
  '20',  '21',  'the interrupt controller'
  '40',  '43',  'the interval timer'
  '60',  '60',  'the keyboard controller''s data port'
  '64',  '64',  'the keyboard controller, whose command 0xFE resets the PC'
  '70',  '71',  'the CMOS memory and real-time clock'
  '81',  '8F',  'the DMA page registers'
  '92',  '92',  'the fast A20 and reset port'
  'A0',  'A1',  'the second interrupt controller'
  'B2',  'B3',  'the SMI command port, where a write runs firmware code'
  'C0',  'DF',  'the second DMA controller'
  '170', '177', 'the second ATA disk controller'
  '1F0', '1F7', 'the ATA disk controller'
  '376', '376', 'the second ATA disk controller''s control register'
  '3F6', '3F6', 'the ATA disk controller''s control register'
  'CF8', 'CFF', 'PCI configuration, where 0xCF9 resets the PC'};
for i = 1:size(ranges, 1)
  if p >= hex2dec(ranges{i, 1}) && p <= hex2dec(ranges{i, 2})
    error('lpt:port', ['%s: port 0x%X (%d) is %s, never a trigger port; nothing was written. ' ...
      'Pass the trigger port''s address (lpt.ports() lists the parallel ports), or ''AnyPort'', ' ...
      'true if an I/O card really sits there'], fn, p, p, ranges{i, 3});
  end
end
end

function fail(fn, p, why)
error('lpt:port', ['%s: port %s %s; nothing was written. Pass the port''s address as one ' ...
  'number from 0 to 0xFFFF, such as 0x378 or 888'], fn, lpt.impl.describe(p), why);
end
