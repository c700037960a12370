function list = ports()
%LPT.PORTS  The parallel ports this machine's Linux knows of, with the address to pass.
%   LIST = LPT.PORTS() returns a struct array, ordered by address, with fields
%     address      the data register's address, to pass as PORT (a double, such as 888)
%     description  what the port is: onboard, or which PCI or PCIe card
%   Without an output it prints them, each address in hex and in decimal. Where it finds none,
%   it warns (lpt:noPort) why, and how else to find one, with an output or without. It reads
%   /proc/sys/dev/parport, /proc/ioports and /sys/bus/pci/devices, needs no privilege and never
%   touches a port. A card without a driver is listed with a guessed address, and says so; a
%   USB-to-parallel adapter has no I/O port and is never listed.
%
%   Example:
%     p = lpt.ports();
%     lpt.require(p(1).address);
%
%   Errors: lpt:java when tavlin.jar is not on Java's class path.
%
%   See also LPT.CHECK, LPT.WRITE.

% SPDX-License-Identifier: Apache-2.0
found = lpt.impl.call('lpt.ports', 'lpt:java', 'tavlin.Port', 'parallelPorts');
list = struct('address', cell(1, javaMethod('size', found)), 'description', '');
for i = 1:numel(list)
  port = javaMethod('get', found, int32(i - 1));
  list(i).address = double(javaMethod('address', port));
  list(i).description = char(javaMethod('description', port));
end
if isempty(list)
  % An empty list alone reads as a machine without ports, when it may be a driver not loaded.
  why = lpt.impl.call('lpt.ports', 'lpt:java', 'tavlin.internal.diag.PortFinder', 'nothingFoundHere');
  warning('lpt:noPort', 'lpt.ports: %s', char(why));
end
if nargout == 0
  for i = 1:numel(list)
    fprintf('0x%X (%d)  %s\n', list(i).address, list(i).address, list(i).description);
  end
  clear list
end
end
