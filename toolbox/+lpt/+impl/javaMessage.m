function [text, thrown] = javaMessage(e)
% Internal to the lpt toolbox: the message of the Java exception behind error E, on one line,
% and the exception's class name ('' when E did not come from Java). MATLAB keeps the exception
% itself; Octave prints it as "[java] CLASS: MESSAGE". Either way a multi-line message becomes
% one line, stack frames are dropped, and tavlin's own "tavlin.Port: " or "tavlin.Port.METHOD: " prefix goes, since the
% toolbox function names itself.

% SPDX-License-Identifier: Apache-2.0
thrown = '';
if isprop(e, 'ExceptionObject') && ~isempty(e.ExceptionObject)
  ex = e.ExceptionObject;
  thrown = char(javaMethod('getName', javaMethod('getClass', ex)));
  text = char(javaMethod('getMessage', ex));
else
  lines = strsplit(regexprep(e.message, '^(\[java\] |Java exception occurred:\s*)', ''), char(10));
  lines = lines(cellfun('isempty', regexp(lines, '^\s*at ', 'once')));
  text = strjoin(lines, char(10));
  head = regexp(text, '^([A-Za-z_$][\w$]*(\.[\w$]+)+(Exception|Error)): ?', 'tokens', 'once');
  if ~isempty(head)
    thrown = head{1};
    text = text(numel(thrown) + 1:end);
    text = regexprep(text, '^: ?', '');
  end
end
% A line that ends in a colon introduces the next; other lines are items of their own.
text = regexprep(strtrim(text), ':[ \t]*\n\s*', ': ');
text = regexprep(text, '\s*\n\s*', '; ');
% "tavlin.Port: " or "tavlin.Port.requireAccess: ": the toolbox function names itself instead.
text = regexprep(text, '^tavlin\.(Port|Journal)(\.\w+)?: ', '');
end
