# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# Long work, sourced by the commands and tests that do it: how long a wait for work may last on
# this machine, and a step that says what it does and shows that it is alive while it runs.

# How many times longer than on a quiet machine of 8 or more processors the waits for work may
# last here: the work that runs at once, at least 8 (the suite's boots, recorders and JVMs) or the
# load average plus one where more already runs, over nproc, rounded up; at least 1. The load is
# the whole machine's, so where this process may use only some processors (taskset, a cpuset) it
# counts their share of it. Two processors: 4; fifteen with a load of 30: 3. The emulated PC is
# one QEMU thread per boot, so a machine with fewer processors than work runs each boot slower:
# on two busy processors one boot ran 790 s of the 900 s that had been enough on fifteen, and on
# fifteen under a load of 30 an Octave case ran past its 180 s. TAVLIN_TIMEOUT_FACTOR, a whole number, sets it instead: machine/run passes the
# host's to the guest, whose own processors and load say nothing about the host's.
tavlin_timeout_factor() {
  local n=${TAVLIN_TIMEOUT_FACTOR:-} all load work=8
  if [[ -n "$n" ]]; then
    [[ $n =~ ^[1-9][0-9]{0,2}$ ]] || {
      echo "TAVLIN_TIMEOUT_FACTOR=$n is not a whole number from 1 to 999" >&2
      return 2
    }
    echo "$n"
    return 0
  fi
  n=$(nproc 2>/dev/null || echo 1)
  all=$(nproc --all 2>/dev/null || echo "$n")
  read -r load _ <"${tavlin_loadavg:-/proc/loadavg}" 2>/dev/null || load=0
  load=$((${load%%.*} * n / all))
  ((load + 1 <= work)) || work=$((load + 1))
  echo $(((work + n - 1) / n > 1 ? (work + n - 1) / n : 1))
}

# tavlin_timeout SECONDS: prints SECONDS, a wait for work long enough on a quiet machine of 8 or
# more processors, scaled to this one as it is now by tavlin_timeout_factor.
tavlin_timeout() {
  local factor
  factor=$(tavlin_timeout_factor) || return
  echo $(($1 * factor))
}

# tavlin_until_idle SECONDS PATH... -- COMMAND [ARG]...: runs COMMAND in a process group of its
# own and ends that group (TERM, then KILL) only once no PATH (a file, or a folder and all in it)
# has changed for SECONDS times the timeout factor: work that still writes may take as long as it
# takes, and only work where nothing moves meets the limit. The factor is taken at the start and
# again whenever the wait nears it, so a load that rose after the start lengthens it and one that
# fell does not shorten it; an explicit TAVLIN_TIMEOUT_FACTOR fixes it. Returns COMMAND's status, or 124 where it ended it, as timeout
# does. tavlin_loadavg names the file read for the load (default /proc/loadavg).
tavlin_until_idle() {
  local base=$1 paths=() pid since last now limit factor longest every tick ended status
  shift
  while (($#)) && [[ $1 != -- ]]; do paths+=("$1"); shift; done
  (($# >= 2)) || { echo "tavlin_until_idle: wants SECONDS PATH... -- COMMAND" >&2; return 2; }
  shift
  # setsid execs COMMAND in this background child, so its PID is the group's: the group holds
  # whatever COMMAND starts, as timeout's does.
  setsid "$@" <&0 &
  pid=$!
  last=$(_tavlin_signature "${paths[@]}") since=$SECONDS
  factor=$(tavlin_timeout_factor) || factor=1
  longest=$((base * factor))
  # The paths are looked at every 5 s (or base, where less), and the wait for a tick ends as soon
  # as the work does: in the emulated PC each program started costs its case.
  every=$((base < 5 ? base : 5))
  while :; do
    # Work that ended before this wait: bash has reaped it, and only a plain wait gives its status.
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && return 0 || return $?
    fi
    sleep "$every" &
    tick=$!
    ended=
    wait -n -p ended "$pid" "$tick" 2>/dev/null && status=0 || status=$?
    if [[ "$ended" == "$pid" ]]; then
      kill "$tick" 2>/dev/null || true
      wait "$tick" 2>/dev/null || true
      return "$status"
    fi
    now=$(_tavlin_signature "${paths[@]}")
    if [[ "$now" != "$last" ]]; then
      last=$now since=$SECONDS
      continue
    fi
    ((SECONDS - since >= base)) || continue
    factor=$(tavlin_timeout_factor) || factor=1
    limit=$((base * factor > longest ? base * factor : longest)) longest=$limit
    ((SECONDS - since >= limit)) || continue
    echo "no progress for $limit s (${paths[*]} unchanged; the timeout factor here is $factor, and TAVLIN_TIMEOUT_FACTOR sets it): ending ${1##*/}" >&2
    kill -TERM -- "-$pid" 2>/dev/null || true
    # KILL for whatever of the group outlives TERM by 10 s, COMMAND itself included.
    (
      for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 -- "-$pid" 2>/dev/null || exit 0
        sleep 1
      done
      kill -KILL -- "-$pid" 2>/dev/null || true
    ) &
    wait "$pid" 2>/dev/null || true
    wait "$!" || true
    return 124
  done
}

# The sizes and times of PATH... and everything in them: what changes when work writes.
_tavlin_signature() { find "$@" -printf '%s %T@ %p\n' 2>/dev/null | cksum; }

# Prints SECONDS as "N s" or "N min N s".
_tavlin_duration() {
  if (($1 < 60)); then echo "$1 s"; else echo "$(($1 / 60)) min $(($1 % 60)) s"; fi
}

# _tavlin_ticker NAME PATH PARENT: until PARENT ends, shows on standard error that NAME's step is
# alive: the time so far and, where PATH is given, the size of PATH. On a terminal one line
# rewritten every 10 s; otherwise (ctest, a log) a plain line every TAVLIN_PROGRESS_EVERY seconds
# (default 60), so that a test's output shows where a slow step was without filling it.
_tavlin_ticker() {
  local name=$1 path=$2 parent=$3 stat start=$SECONDS every=${TAVLIN_PROGRESS_EVERY:-60} tty=0 next fd size line
  # Holds no lock or pipe of its caller's: a cache lock kept by a ticker would outlive the step.
  for fd in /proc/"$BASHPID"/fd/*; do
    fd=${fd##*/}
    ((fd > 2)) && eval "exec $fd>&-" 2>/dev/null
  done
  [[ -t 2 ]] && tty=1 every=10
  next=$((start + every))
  # Until the ticker is no longer PARENT's child: a PARENT killed outright may stay a zombie, which
  # kill -0 still finds, until its own parent reaps it.
  while read -r stat </proc/"$BASHPID"/stat && stat=${stat##*) } && [[ "${stat#* }" == "$parent "* ]]; do
    sleep 1
    ((SECONDS >= next)) || continue
    next=$((next + every))
    line="$name: $(_tavlin_duration $((SECONDS - start))) so far"
    if [[ -n "$path" ]]; then
      size=$(du -sm -- "$path" 2>/dev/null | cut -f1)
      [[ -z "$size" ]] || line+=", $size MB"
    fi
    if ((tty)); then printf '\r\033[K  %s' "$line" >&2; else echo "  $line" >&2; fi
  done
}

# tavlin_progress NAME WHAT [--size PATH] [--log FILE] -- COMMAND [ARG]...: says "NAME: WHAT" on
# standard error, runs COMMAND while a ticker shows that it is alive (with the size of PATH, where
# the step fills it), then says how long it took. --log appends COMMAND's output to FILE. Returns
# COMMAND's status. COMMAND runs as the condition of ||, where a shell function would run without
# errexit: give it a program.
tavlin_progress() {
  local name=$1 what=$2 path='' log='' start=$SECONDS status=0 ticker me
  shift 2
  while [[ "${1:-}" == --size || "${1:-}" == --log ]]; do
    if [[ $1 == --size ]]; then path=$2; else log=$2; fi
    shift 2
  done
  [[ "${1:-}" == -- ]] && shift
  echo "$name: $what" >&2
  # Taken here: the arguments of a command run with & are expanded in its own process.
  me=$BASHPID
  _tavlin_ticker "$name" "$path" "$me" &
  ticker=$!
  if [[ -n "$log" ]]; then
    "$@" >>"$log" 2>&1 || status=$?
  else
    "$@" || status=$?
  fi
  kill "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  [[ -t 2 ]] && printf '\r\033[K' >&2
  echo "$name: $( ((status)) && echo "failed after" || echo "took") $(_tavlin_duration $((SECONDS - start)))" >&2
  return "$status"
}
