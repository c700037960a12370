function file = journal(file)
%LPT.JOURNAL  Journal every write through Tavlin to a CSV file, or stop journalling.
%   LPT.JOURNAL(FILE) starts a journal: from then on every write of this toolbox and of
%   tavlin.Port (each plain write, each pulse's code and its 0) gets a row with the port, the
%   value, the JVM's System.nanoTime() just before and just after the write, and the writing
%   thread. Its first lines record the wall clock beside that clock, and what LPT.CHECK finds.
%   FILE must not exist yet, and its folder must not be writable by others.
%   FILE = LPT.JOURNAL() stops the journal, writes out what it holds, and returns its file
%   ('' when none was open).
%
%   Octave's exit stops the journal by itself. After a class path reload that reaches
%   tavlin.jar (javarmpath in Octave; in MATLAB javaaddpath, javarmpath or clear java, and only
%   where the jar is on the dynamic path, not javaclasspath.txt) Tavlin's classes are loaded
%   anew and start with no journal: call LPT.JOURNAL again with a new file, or start every session's journal
%   with -Dtavlin.journal=FILE in java.opts (docs/matlab-octave-sessions.md).
%
%   Example:
%     lpt.journal(fullfile(pwd, 'session-01-triggers.csv'));
%     % ... the experiment ...
%     lpt.journal();
%
%   Errors (one line each): lpt:journal when the file exists, cannot be created, or sits in
%   a folder that others can write to; lpt:java when tavlin.jar is not on Java's class path
%   or has no journal.
%
%   See also LPT.PULSE, LPT.CHECK.

% SPDX-License-Identifier: Apache-2.0
if nargin == 0
  file = char(lpt.impl.call('lpt.journal', 'lpt:journal', 'tavlin.Journal', 'file'));
  lpt.impl.call('lpt.journal', 'lpt:journal', 'tavlin.Journal', 'stop');
  return
end
if ~((ischar(file) && isrow(file)) || (isstring(file) && isscalar(file))) || isempty(char(file))
  error('lpt:journal', 'lpt.journal: file %s is not a file name; pass one, such as ''triggers.csv''', ...
    lpt.impl.describe(file));
end
file = char(file);
% Java resolves a relative name against the folder the JVM started in, not the current one.
if file(1) ~= filesep
  file = fullfile(pwd, file);
end
lpt.impl.call('lpt.journal', 'lpt:journal', 'tavlin.Journal', 'start', file);
lpt.impl.state('journal');
if nargout == 0
  clear file
end
end
