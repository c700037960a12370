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
# the commands this shell starts inherit. A change waits at a gate that new boots pass through
# one at a time, so that it is not put off for ever by boots that overlap. Where the lock cannot be
# made it says so and holds nothing. tavlin_still_root_lock names the lock file.
tavlin_still_root() {
  local file=${tavlin_still_root_lock:-/run/lock/tavlin-still-root.lock} gate fd
  mkdir -p "${file%/*}" 2>/dev/null || true
  _tavlin_still_open "$file.gate" "$2" || return 0
  gate=$_tavlin_still_fd
  _tavlin_still_open "$file" "$2" || { exec {gate}>&-; return 0; }
  fd=$_tavlin_still_fd
  if [[ $1 == exclusive ]]; then
    if ! flock -nx "$gate" || ! flock -nx "$fd"; then
      echo "$2: waiting for an emulated PC that reads / to end" >&2
      flock -x "$gate"
      flock -x "$fd"
    fi
  else
    if ! flock -nx "$gate"; then
      echo "$2: waiting for a change to / (packages or a build) to finish" >&2
      flock -x "$gate"
    fi
    flock -s "$fd"
  fi
  # The gate stays held by a change until it is done, and by a boot only while it passes.
  [[ $1 == exclusive ]] && tavlin_still_root_gate=$gate || exec {gate}>&-
  tavlin_still_root_fd=$fd
}

# _tavlin_still_open FILE WHO: opens FILE for a lock, read-only where another user made it (flock
# needs only a descriptor), its descriptor in _tavlin_still_fd; anyone may lock it.
_tavlin_still_open() {
  if ! { exec {_tavlin_still_fd}>>"$1"; } 2>/dev/null && ! { exec {_tavlin_still_fd}<"$1"; } 2>/dev/null; then
    echo "$2: cannot open $1, so nothing keeps / still while the emulated PC reads it" >&2
    return 1
  fi
  chmod 0666 "$1" 2>/dev/null || true
}

# tavlin_still_root_end: lets go of the lock that tavlin_still_root took.
tavlin_still_root_end() {
  [[ -z "${tavlin_still_root_fd:-}" ]] || exec {tavlin_still_root_fd}>&-
  [[ -z "${tavlin_still_root_gate:-}" ]] || exec {tavlin_still_root_gate}>&-
  tavlin_still_root_fd='' tavlin_still_root_gate=''
}
