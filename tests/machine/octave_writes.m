% SPDX-License-Identifier: Apache-2.0
% Runs in Octave in the emulated PC: writes through tavlin.Port one argument of each number type
% that Octave passes, to PORT, and prints only what the test compares line by line: each refusal,
% where the library came from, the obstacles, and a completion line.
%
% usage: octave-cli --norc --quiet octave_writes.m JAR PORT
%   JAR is added with javaaddpath; "-" means it must be on the static class path already.
args = argv ();
jar = args{1};
port = str2double (args{2});
if (strcmp (jar, '-'))
  static = javaclasspath ('-static');
  printf ('static class path: %s\n', strjoin (static(! cellfun ('isempty', regexp (static, 'tavlin\.jar$'))), ' '));
else
  javaaddpath (jar);
end

% Each value at a double port, as a lab script holds its trigger codes. Bytes: 41 41 FF FF 01 00
% 42 C8 C8 10 10 FE 00 FD FF 45 11. Octave 7 and newer make 0x45 a uint8 and 0xD011 a uint16.
values = {65, 65.7, -1, -1.5, true, false, single(66.9), int8(-56), uint8(200), int16(-12272), ...
          uint16(53264), int32(-2), uint32(4e9), int64(-3), intmax('uint64'), 0x45, 0xD011};
% PORT as each type, writing 0x50, 0x51, ...: uint16 and int16 name a port above 0x7FFF with the
% same bits, and the hex literal is a uint16, or a uint8 for a port up to 0xFF, as are the last two.
ports = {port, single(port), int16(port - 65536 * (port > 0x7FFF)), uint16(port), ...
         eval(sprintf('0x%X', port)), int32(port), uint32(port), int64(port), uint64(port)};
if (port <= 255)
  ports(end+1:end+2) = {uint8(port), int8(port - 256 * (port > 127))};
end
writes = 0;
for i = 1:numel (values)
  javaMethod ('write', 'tavlin.Port', port, values{i});
  writes++;
end
for i = 1:numel (ports)
  javaMethod ('write', 'tavlin.Port', ports{i}, 79 + i);
  writes++;
end
% ParallelTavlin.WriteByte has the same overloads: 0x60 from doubles, 0x61 from a uint8.
javaMethod ('WriteByte', 'ParallelTavlin', port, 96);
javaMethod ('WriteByte', 'ParallelTavlin', port, uint8(97));
writes += 2;

% Ports outside 0 to 0xFFFF that would name PORT if they wrapped: refused, nothing written.
javaMethod ('write', 'tavlin.Port', int32(port + 65536), 1);
javaMethod ('write', 'tavlin.Port', int64(port) + int64(2)^32, 2);

% Each must throw before anything is written.
refusals = {{'tavlin.Port', 'write', port, NaN}, {'tavlin.Port', 'write', port, Inf}, ...
            {'tavlin.Port', 'write', port, 1e10}, {'tavlin.Port', 'write', port + 0.5, 3}, ...
            {'tavlin.Port', 'write', port + 65536, 4}, {'tavlin.Port', 'write', true, 5}, ...
            {'ParallelTavlin', 'WriteByte', port, NaN}};
for i = 1:numel (refusals)
  r = refusals{i};
  try
    javaMethod (r{2}, r{1}, r{3:end});
    printf ('not refused: %s.%s, call %d\n', r{1}, r{2}, i);
  catch e
    printf ('refused: %s\n', e.message);
  end
end

printf ('library: %s (%s)\n', javaMethod ('libraryPath', 'tavlin.Port'), javaMethod ('librarySource', 'tavlin.Port'));
obstacles = javaMethod ('obstacles', 'tavlin.Port');
if (obstacles.isEmpty ())
  printf ('obstacles: none\n');
end
for i = 0:obstacles.size () - 1
  printf ('obstacle: %s\n', obstacles.get (i));
end
printf ('TAVLIN-DONE %d writes\n', writes);
