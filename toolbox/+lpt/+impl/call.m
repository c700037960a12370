function result = call(fn, id, cls, method, varargin)
% Internal to the lpt toolbox: calls the static Java method CLS.METHOD by name, with arguments
% whose classes already match its parameters exactly, and turns any Java exception into a
% one-line error: ID with the exception's own message for the failures the method documents,
% lpt:java with a remedy when tavlin.jar is missing, too old or its library cannot load.

% SPDX-License-Identifier: Apache-2.0
try
  if nargout > 0
    result = javaMethod(method, cls, varargin{:});
  else
    javaMethod(method, cls, varargin{:});
  end
catch e
  [text, thrown] = lpt.impl.javaMessage(e);
  if any(strcmp(thrown, {'java.lang.ClassNotFoundException', 'java.lang.NoClassDefFoundError'})) || ...
      ~isempty(strfind(text, 'No class'))
    id = 'lpt:java';
    text = sprintf(['%s is not on Java''s class path (%s). In Octave: pkg load tavlin; in MATLAB: ' ...
      'list tavlin.jar in javaclasspath.txt and restart (docs/matlab-octave-install.md)'], cls, text);
  elseif strcmp(thrown, 'java.lang.NoSuchMethodException') || ~isempty(strfind(text, 'No method'))
    id = 'lpt:java';
    text = sprintf(['the tavlin.jar on Java''s class path has no %s.%s for these arguments: it is ' ...
      'older than this toolbox (%s); put the tavlin.jar of the same version on the class path'], ...
      cls, method, lpt.version());
  elseif ~any(strcmp(thrown, {'java.lang.IllegalArgumentException', 'java.lang.IllegalStateException'}))
    id = 'lpt:java';
  end
  error(id, '%s: %s', fn, text);
end
end
