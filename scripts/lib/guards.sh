# SPDX-License-Identifier: Apache-2.0
# Guards for the internal modes of the user commands, which write to I/O ports: called by hand on
# a real machine, as root, they would write to its real ports, so each refuses outside its place.

# Exits 2, with one line naming MODE and what it is for, unless this runs in the emulated PC that
# machine/run booted for this job. The guest sees the host's files live and a variable can be
# inherited, so neither proves where this runs: the kernel's command line does. machine/run puts
# a fresh token there at each boot and gives the same token to the job in TAVLIN_GUEST_TOKEN.
tavlin_guest_only() { # MODE, what it is for
  local token=${TAVLIN_GUEST_TOKEN:-} words=() word
  if [[ $token =~ ^[0-9a-f]{32}$ ]] && read -r -a words </proc/cmdline 2>/dev/null; then
    for word in "${words[@]}"; do
      [[ $word != "tavlin.token=$token" ]] || return 0
    done
  fi
  echo "$1: $2; it runs only in the emulated PC that machine/run boots, so here it did nothing" >&2
  exit 2
}

# Exits 2 as above unless CAP_SYS_RAWIO is gone for good: from the effective, permitted,
# inheritable, ambient and bounding sets, so that nothing this starts can regain it, as
# tests/lib/drop-rawio leaves a command.
tavlin_without_rawio_only() { # MODE, what it is for
  local key value
  while read -r key value; do
    case $key in
      Cap???:) (((16#$value >> 17) & 1)) || continue ;;
      *) continue ;;
    esac
    echo "$1: $2; it runs only without CAP_SYS_RAWIO (tests/lib/drop-rawio), so here it did nothing" >&2
    exit 2
  done </proc/self/status
}
