# SPDX-License-Identifier: Apache-2.0
# Debian packages the project's commands need, and the one way they are installed: by apt-get
# when running as root, otherwise by telling the user the single command to run.
# Every name exists on Debian 12 and 13 alike; default-jdk-headless is 17 on 12 and 21 on 13.

# g++-multilib builds the 32-bit library too, so that the jar bundles both word sizes.
tavlin_build_packages=(cmake g++ g++-multilib make default-jdk-headless)
# The Debian package: CPack reads ELF files with file, and dpkg-dev's dpkg-shlibdeps writes its
# Depends. The README's install names these and the build's, and a test holds it to them.
tavlin_deb_packages=(dpkg-dev file)
# The emulated PC: QEMU, a static busybox for its initramfs, and the tools to unpack the kernel
# (Debian 13 ships its modules xz-compressed).
tavlin_machine_packages=(qemu-system-x86 busybox-static dpkg apt xz-utils)
# scripts/fresh-check: the pristine roots and the namespaces they run in.
tavlin_fresh_packages=(debootstrap util-linux)
# lintian checks the Debian package; maven and its two plugins build the offline consumer of the Maven artifacts, whose POM
# xmllint (libxml2-utils) checks; python3-mne reads report --amplifier's EEG files back, an independent reader.
tavlin_test_packages=("${tavlin_build_packages[@]}" "${tavlin_machine_packages[@]}"
  "${tavlin_deb_packages[@]}"
  libgtest-dev googletest libbenchmark-dev valgrind junit5 jq util-linux libcap2-bin unzip debootstrap
  lintian maven libmaven-compiler-plugin-java libmaven-resources-plugin-java libxml2-utils python3-mne)

# The line a user without root pastes to install PACKAGE...: a minimal Debian has su but no sudo,
# and a machine that never ran apt-get update cannot find anything.
tavlin_install_line() {
  local inner="apt-get update && apt-get install --no-install-recommends $*"
  if command -v sudo >/dev/null; then
    echo "sudo sh -c '$inner'"
  else
    echo "su -c '$inner'"
  fi
}

tavlin_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages; install them with:" >&2
    echo "  $(tavlin_install_line "${missing[@]}")" >&2
    return 1
  fi
  # shellcheck source=scripts/lib/progress.sh
  source "${BASH_SOURCE[0]%/*}/progress.sh"
  # shellcheck source=scripts/lib/still-root.sh
  source "${BASH_SOURCE[0]%/*}/still-root.sh"
  tavlin_still_root exclusive apt-get
  apt-get update -qq
  # On a fresh machine, hundreds of MB: minutes, which apt's -qq would pass in silence.
  tavlin_progress apt-get "installing ${missing[*]}" -- \
    env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  tavlin_still_root_end
}
