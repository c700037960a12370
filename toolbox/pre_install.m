function pre_install(desc)
% Run by Octave's pkg install before it replaces anything: refuses where the Debian package
% octave-tavlin is installed. pkg install would otherwise uninstall that package's files under
% dpkg's feet, its link to /usr/share/java/tavlin.jar included, and leave a copy that dpkg does
% not know of (a user's own install would shadow it instead). The two installs are alternatives.

% SPDX-License-Identifier: Apache-2.0
if exist('/var/lib/dpkg/info/octave-tavlin.list', 'file')
  error('tavlin:debianPackage', ['pkg install %s: the Debian package octave-tavlin is installed, and ' ...
    'this would replace or shadow its files. Choose one: use it as it is (pkg load tavlin), or remove it ' ...
    'first (as root: apt remove octave-tavlin) and then pkg install this tarball'], desc.name);
end
end
