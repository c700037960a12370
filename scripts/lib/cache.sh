# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# The cache's rules, sourced by whatever fills or reads it: an entry never changes once published,
# so that tools reading it by path (xz, insmod, chroot, qemu -kernel) never see it move.
#
# $tavlin_cache/SLOT/NAME is an entry, NAME being VERSION-HASH, the hash of what made it. Beside it:
#   NAME.lock   held shared by each process that uses the entry, exclusively by one removing it;
#               its time is the entry's last use
#   NAME.build  held exclusively while the entry is filled, so that concurrent first users wait
#   NAME.log    the fill's output
#   .NAME.*     a fill's folder before it is published, or an entry on its way out
# A fill is published by renaming its complete folder to NAME; an entry is never replaced, since
# rename(2) cannot replace a folder that is not empty: a new recipe makes a new NAME. The other
# entries of the SLOT go, once unused for a day and only if no process holds them.

# Absolute, so that a builder and its caller name an entry alike from any folder.
tavlin_cache=$(realpath -m -- "${TAVLIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavlin}")
# A day: another checkout of another version may still want its own entries.
tavlin_cache_keep_minutes=1440

# Prints the short hash that names an entry, of everything on standard input.
tavlin_hash() { sha256sum | cut -c1-16; }

# _tavlin_lock FILE FLOCK-OPTION: opens FILE and locks it, leaving the descriptor in
# tavlin_lock_fd; fails, holding nothing, if a non-blocking lock is taken. Whoever removes an entry
# removes its lock files while holding them, so a lock counts only on the file still at FILE.
_tavlin_lock() {
  local file=$1 mode=$2 fd
  while :; do
    exec {fd}>>"$file" || return 1
    if ! flock "$mode" "$fd"; then
      exec {fd}>&-
      return 1
    fi
    if [[ "$(stat -c %d:%i -- "$file" 2>/dev/null)" == "$(stat -L -c %d:%i "/dev/fd/$fd")" ]]; then
      tavlin_lock_fd=$fd
      return 0
    fi
    exec {fd}>&-
  done
}

# tavlin_cache_entry SLOT NAME FILL [ARG]...: sets tavlin_entry to the path of the entry SLOT/NAME,
# holding it shared until this shell and the processes it starts end. Where the entry is missing,
# runs FILL TMP ARG... to make it in the empty folder TMP, once however many ask at once, with
# tavlin_entry_log naming its log; FILL's output goes to standard error. If FILL fails the entry
# is not made and its status is returned. Call it as a plain command, not after if, && or ||,
# where bash would ignore a failure inside FILL.
tavlin_cache_entry() {
  local slot=$1 name=$2 fill=$3
  shift 3
  local dir="$tavlin_cache/$slot" entry build tmp status errexit=0
  command -v flock >/dev/null || { echo "flock is missing: apt-get install util-linux" >&2; return 1; }
  entry="$dir/$name"
  mkdir -p "$dir"
  _tavlin_lock "$entry.lock" -s
  if [[ ! -d "$entry" ]]; then
    if ! _tavlin_lock "$entry.build" -xn; then
      echo "machine: waiting for another process to make $slot/$name" >&2
      _tavlin_lock "$entry.build" -x
    fi
    build=$tavlin_lock_fd
    if [[ ! -d "$entry" ]]; then
      # Only a holder of the build lock makes these; they are left by a fill that was killed.
      rm -rf "$dir/.$name."*
      tmp=$(mktemp -d "$dir/.$name.part.XXXXXX")
      # mktemp makes it owner-only; a user other than root runs programs from a root too.
      chmod 0755 "$tmp"
      # shellcheck disable=SC2034 # read by FILL
      tavlin_entry_log="$entry.log"
      [[ $- == *e* ]] && errexit=1
      set +e
      (set -e; "$fill" "$tmp" "$@") >&2
      status=$?
      ((errexit)) && set -e
      if ((status != 0)); then
        rm -rf "$tmp"
        exec {build}>&-
        return "$status"
      fi
      mv -T -- "$tmp" "$entry"
    fi
    exec {build}>&-
  fi
  touch -c -- "$entry.lock" 2>/dev/null || true
  # shellcheck disable=SC2034 # read by the caller
  tavlin_entry=$entry
  _tavlin_cache_evict "$dir" "$name"
}

# _tavlin_cache_evict DIR KEEP: removes every entry of DIR but KEEP that nobody holds, fills or
# used within tavlin_cache_keep_minutes, without waiting for any.
_tavlin_cache_evict() {
  local dir=$1 keep=$2 lock name use build
  for lock in "$dir"/*.lock; do
    [[ -e "$lock" ]] || continue
    name=${lock##*/}
    name=${name%.lock}
    [[ "$name" != "$keep" ]] || continue
    [[ -n "$(find "$lock" -maxdepth 0 -mmin "+$tavlin_cache_keep_minutes" 2>/dev/null)" ]] || continue
    _tavlin_lock "$lock" -xn || continue
    use=$tavlin_lock_fd
    if _tavlin_lock "$dir/$name.build" -xn; then
      build=$tavlin_lock_fd
      rm -rf "$dir/.$name."*
      # The name goes at once, so that no one finds a half-removed entry.
      if [[ -e "$dir/$name" ]]; then
        mv -T -- "$dir/$name" "$dir/.$name.gone" && rm -rf "$dir/.$name.gone"
      fi
      rm -f -- "$dir/$name.log" "$dir/$name.build" "$lock"
      exec {build}>&-
    fi
    exec {use}>&-
  done
}

# tavlin_cache_hold PATH...: holds shared, until this shell and the processes it starts end, each
# cache entry that holds a PATH, as a reader that got PATH from a builder's output must before it
# uses it. Fails if an entry is gone. A PATH outside the cache holds nothing.
tavlin_cache_hold() {
  local path entry
  for path in "$@"; do
    [[ "$path" == "$tavlin_cache"/* ]] || continue
    entry=$path
    while [[ "$entry" == "$tavlin_cache"/* && ! -e "$entry.lock" ]]; do entry=${entry%/*}; done
    [[ "$entry" == "$tavlin_cache"/* ]] || continue
    _tavlin_lock "$entry.lock" -s || return 1
    [[ -e "$path" ]] || { exec {tavlin_lock_fd}>&-; return 1; }
    touch -c -- "$entry.lock" 2>/dev/null || true
  done
}

# tavlin_cache_use VAR COMMAND [ARG]...: runs COMMAND, a builder that prints the paths of cache
# entries, puts its output in VAR, and holds those entries as tavlin_cache_hold does. An entry
# removed between the builder's end and the hold (unused for a day, or deleted by hand) is made
# again. Returns COMMAND's status where it fails.
tavlin_cache_use() {
  local var=$1 output try paths=()
  shift
  for try in 1 2 3; do
    output=$("$@") || return $?
    mapfile -t paths <<<"$output"
    if tavlin_cache_hold "${paths[@]}"; then
      printf -v "$var" "%s" "$output"
      return 0
    fi
  done
  echo "the cache entries that $1 printed vanished $try times over: $output" >&2
  return 1
}
