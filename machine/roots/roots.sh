# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# What the scripts that build and enter the cached Debian roots share, sourced by each: the cache,
# what building or entering one needs, and the debootstrap run itself. Each defines die() first.

# shellcheck source=scripts/lib/cache.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/cache.sh"
# shellcheck source=scripts/lib/progress.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/progress.sh"

# apt's own package cache where this process may write to it, else nothing: debootstrap keeps its
# downloads there, so that a rebuild, and every other root, fetches nothing twice.
tavlin_apt_cache() {
  [[ -d /var/cache/apt/archives && -w /var/cache/apt/archives ]] && echo /var/cache/apt/archives
  return 0
}

# Prints why this process cannot enter a root with machine/roots/enter-root, or nothing if it can.
# enter-root makes a private mount namespace, which a plain chroot or a locked-down container
# refuses with an error of unshare's that names neither.
tavlin_enter_problem() {
  local err
  if [[ $(id -u) -ne 0 ]]; then
    echo "entering a root needs root, for unshare, mount and chroot, and this is $(id -un)"
  elif [[ ! -e /proc/self/ns/mnt ]]; then
    if [[ -d /proc/self ]]; then
      echo "this kernel has no mount namespaces (no /proc/self/ns/mnt: CONFIG_NAMESPACES is off)"
    else
      echo "/proc is not mounted, so unshare cannot make a mount namespace; mount -t proc proc /proc"
    fi
  elif ! err=$(unshare --mount --propagation private -- true 2>&1); then
    err=${err//$'\n'/; }
    if ! mountpoint -q /; then
      echo "/ is not a mount point here (a plain chroot?), so no mount can be made private to a root: $err; run from a system whose / is a mount point, or bind-mount the chroot's folder onto itself before entering it"
    elif [[ "$err" == *"Operation not permitted"* ]]; then
      echo "this process may not make a mount namespace (a container without CAP_SYS_ADMIN, or a seccomp filter?): $err"
    else
      echo "unshare cannot make a private mount namespace: $err"
    fi
  fi
  return 0
}

# tavlin_fresh_problem [SOURCE]: prints why scripts/fresh-check cannot run here, or nothing if it
# can: it runs each fresh root as PID 1 of a PID and mount namespace of its own, with a /proc of
# that namespace, and copies in the git archive HEAD of its checkout SOURCE, where one is named.
tavlin_fresh_problem() {
  local err problem
  problem=$(tavlin_enter_problem)
  if [[ -n "$problem" ]]; then
    echo "$problem"
  elif ! err=$(unshare --mount --propagation private --pid --fork --kill-child --mount-proc true 2>&1); then
    echo "unshare cannot make a PID namespace with a /proc of its own: ${err//$'\n'/; }; run on a kernel with PID namespaces (CONFIG_PID_NS), outside a container that forbids them"
  elif [[ -n "${1:-}" ]] && ! git -C "$1" rev-parse -q --verify HEAD >/dev/null 2>&1; then
    echo "$1 is not a git checkout with a commit, and scripts/fresh-check copies in its git archive HEAD; run it from a git clone"
  fi
  return 0
}

# tavlin_root_mounts OUTER-NS PID ROOT: the inner half of entering ROOT, for the process PID that an
# outer half started with unshare in a private mount namespace, OUTER-NS being the namespace that
# the outer half ran in. Run anywhere else its mounts would land on the host, and an inherited
# variable or a command line copied by hand can lead there, so it first makes sure that it is PID,
# in a mount namespace other than OUTER-NS, with / private; if not, it returns 2 having mounted
# nothing. Then ROOT is made a mount point, as a machine's / is and as tools that unshare a mount
# namespace inside need, and gets proc, sysfs, and this machine's /dev with a devpts and a
# /dev/shm of its own, so that nothing in ROOT shares ptys or shared memory with the host.
tavlin_root_mounts() {
  local outer=$1 pid=$2 root=$3
  [[ $$ == "$pid" && $outer =~ ^mnt:\[[0-9]+\]$ && $(readlink /proc/self/ns/mnt) != "$outer" &&
    $(findmnt -no PROPAGATION /) == private ]] || return 2
  # Chained, since a caller that tells 2 from 1 runs this where errexit does not apply.
  mount --rbind "$root" "$root" &&
    mount -t proc proc "$root/proc" &&
    mount -t sysfs sysfs "$root/sys" &&
    mount --bind /dev "$root/dev" &&
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts" &&
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" || return 1
}

# Dies unless this process can build the root that WHAT names.
tavlin_root_can_build() {
  local problem
  [[ $(id -u) -eq 0 ]] || die "building the $1 needs root, for debootstrap and chroot"
  problem=$(tavlin_enter_problem)
  [[ -z "$problem" ]] || die "cannot build the $1: $problem"
  command -v debootstrap >/dev/null || die "debootstrap is missing: apt-get install debootstrap"
}

# tavlin_root FILL SLOT VERSION [ARG]...: sets tavlin_entry to the root SLOT/VERSION-HASH, holding
# it, built by FILL DIR ARG... where missing. HASH covers FILL, the debootstrap step and the ARGs,
# so that editing a message or this script's usage rebuilds nothing.
tavlin_root() {
  local fill=$1 slot=$2 version=$3 hash
  shift 3
  hash=$( { declare -f "$fill" tavlin_debootstrap; echo "$version $*"; } | tavlin_hash)
  tavlin_cache_entry "roots/$slot" "$version-$hash" "$fill" "$@"
}

# tavlin_debootstrap WHAT LOG SUITE DIR OPTION...: debootstrap from the mirror apt already uses,
# its output in LOG, the root's size so far on standard error; on failure its last lines go to
# standard error and the script dies. debootstrap mounts /proc and /sys into DIR and unmounts them
# only on a clean exit, so it runs in a private mount namespace, as entering a root does: a build
# that fails or is killed leaves no mount under the cache, and none shows in the caller's.
tavlin_debootstrap() {
  local what=$1 log=$2 suite=$3 dir=$4 mirror apt
  shift 4
  local shared=()
  mirror=$("$(dirname "${BASH_SOURCE[0]}")/mirror" "$suite")
  apt=$(tavlin_apt_cache)
  [[ -n "$apt" ]] && shared=(--cache-dir="$apt")
  : >"$log"
  if ! tavlin_progress "machine/roots/${0##*/}" "building $what from $mirror (once; minutes)" \
      --size "$dir" --log "$log" -- unshare --mount --propagation private -- debootstrap "$@" "${shared[@]}" "$suite" "$dir" "$mirror"; then
    tail -n 5 "$log" >&2
    die "debootstrap failed; its log is $log"
  fi
}
