# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# The emulated PC reads this machine's / over 9p, and a guest reads a file that the host replaces
# meanwhile half old and half new, in every cache mode of 9p: a library swapped by rename (apt,
# dpkg, ldconfig, a build) then fails the guest's loader or crashes the program that maps it. So
# / holds still while any guest runs: machine/run holds this lock shared for as long as QEMU
# runs, and what in this tree changes / (installing packages, scripts/test's build) holds it
# exclusive, waiting for the running guests to end, and holding off new ones until it is done.

# tavlin_still_root shared|exclusive WHO: takes the lock, saying on standard error what WHO
# waits for where it must wait, and leaves it held by a descriptor in tavlin_still_root_fd, which
# the commands this shell starts inherit. Where the lock cannot be made (/run/lock missing and
# not creatable) it says so and holds nothing.
tavlin_still_root() {
  local mode=-s fd file=/run/lock/tavlin-still-root.lock what="an emulated PC that reads / to end"
  [[ $1 == exclusive ]] || what="a change to / (packages or a build) to finish"
  [[ $1 == exclusive ]] && mode=-x
  mkdir -p /run/lock 2>/dev/null || true
  # Read-only where another user made it: flock needs only a descriptor. Anyone may lock it.
  if ! { exec {fd}>>"$file"; } 2>/dev/null && ! { exec {fd}<"$file"; } 2>/dev/null; then
    echo "$2: cannot open $file, so nothing keeps / still while the emulated PC reads it" >&2
    return 0
  fi
  chmod 0666 "$file" 2>/dev/null || true
  if ! flock -n "$mode" "$fd"; then
    echo "$2: waiting for $what" >&2
    flock "$mode" "$fd"
  fi
  tavlin_still_root_fd=$fd
}

# tavlin_still_root_end: lets go of the lock that tavlin_still_root took.
tavlin_still_root_end() {
  [[ -z "${tavlin_still_root_fd:-}" ]] || exec {tavlin_still_root_fd}>&-
  tavlin_still_root_fd=
}
