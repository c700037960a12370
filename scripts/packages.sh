# Debian packages the project's commands need, and the one way they are installed: by apt-get
# when running as root, otherwise by telling the user the single command to run.

tavlin_build_packages=(cmake g++ make openjdk-17-jdk-headless)
# The emulated PC: QEMU, a static busybox for its initramfs, and the tools to unpack the kernel.
tavlin_machine_packages=(qemu-system-x86 busybox-static dpkg apt)
tavlin_test_packages=("${tavlin_build_packages[@]}" "${tavlin_machine_packages[@]}"
  libgtest-dev googletest g++-multilib libbenchmark-dev valgrind junit5 jq util-linux libcap2-bin dpkg-dev unzip debootstrap)

tavlin_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages; install them with:" >&2
    echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
