# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# scripts/bench --onsets, sourced: a 60 Hz frame loop of startPulseAt and startPulse (OnsetTiming)
# on Java 8 and 17 from the JVM root, idle and under load, pinned, interleaved. Needs root, build.

# The load, one spinner pinned to each processor of the set, is the timing benchmark's own.
# shellcheck source=scripts/lib/timing.sh
source "$root/scripts/lib/timing.sh"

# onsets FRAMES: the lateness table. Each configuration runs in ROUNDS JVMs of FRAMES / ROUNDS
# frames, the configurations taking turns, so that a change in the host's own load falls on all.
onsets() {
  local frames=$1 rounds=2 cpus=${TAVLIN_ONSET_CPUS:-2,3} jvmroot stage r v mode java n=0 i
  jvmroot=$("$root/machine/roots/jvm-root") || { echo "scripts/bench --onsets: needs the JVM root (machine/roots/jvm-root), for Java 8" >&2; exit 1; }
  stage=$(mktemp -d "$jvmroot/tmp/tavlin-onsets.XXXXXX")
  # shellcheck disable=SC2064 # the folder is known now
  trap "timing_unload; rm -rf '$stage'" EXIT
  cp "$build/libtavlin.so" "$build/tavlin.jar" "$build/bench/tavlin-onset-bench.jar" "$build/bench/libtavlin_ioperm_stamp.so" "$stage/"
  local inside=${stage#"$jvmroot"}
  # The scheduling docs/lab-pc.md recommends: nice -20 in a session of its own, its autogroup too.
  # shellcheck disable=SC2016 # expanded by that shell
  local raised=(setsid -w bash -c 'echo -20 >/proc/self/autogroup 2>/dev/null || true; exec nice -n -20 "$@"' raised)
  echo "==> $frames frames at 60 Hz per configuration, alternating startPulseAt (asked half a frame ahead for the flip) and"
  echo "    startPulse (called at the flip), 5 ms holds; $rounds JVMs each, configurations interleaved, pinned to processors $cpus"
  echo "    idle: nothing else pinned there; loaded: one process spinning at nice 0 on each of those processors, the JVM raised"
  echo "    (nice -20, own autogroup); the host's own load meanwhile: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
  declare -A plans=()
  for ((r = 0; r < rounds; r++)); do
    for v in 8 17; do
      java=$(awk -v v="$v" '$1 == v && $2 != "-" {print $2}' "$jvmroot/tavlin-runtimes")
      [[ -n "$java" ]] || { echo "scripts/bench --onsets: the JVM root has no Java $v" >&2; exit 1; }
      for mode in idle loaded; do
        local wrap=(taskset -c "$cpus")
        if [[ $mode == loaded ]]; then
          timing_load_on "$cpus"
          wrap+=("${raised[@]}")
        fi
        n=$((n + 1))
        "$root/tests/lib/drop-rawio" "${wrap[@]}" "$root/machine/roots/enter-root" "$jvmroot" /usr/bin/env \
          LD_PRELOAD="$inside/libtavlin_ioperm_stamp.so" TAVLIN_STAMPS="$inside/$n.stamps" "$java" -XX:-UsePerfData \
          -Dtavlin.library="$inside/libtavlin.so" -cp "$inside/tavlin.jar:$inside/tavlin-onset-bench.jar" OnsetTiming run \
          "$inside/$n.plan" $((frames / rounds))
        timing_unload
        plans["$v $mode"]+=" $stage/$n.plan $stage/$n.stamps"
      done
    done
  done
  printf '%-40s %-13s %6s %8s %8s %8s %8s %8s   %s\n' "configuration" call codes "min ms" median p99 p99.9 max runtime
  for v in 8 17; do
    for mode in idle loaded; do
      # shellcheck disable=SC2086 # the pairs of files, split on purpose
      java -cp "$build/bench/tavlin-onset-bench.jar:$build/tavlin.jar" OnsetTiming analyse "Java $v, $mode" ${plans["$v $mode"]}
    done
  done
  echo "goal: lateness beyond the asked moment at most 0.1 ms at the median, 0.5 ms at p99, 1 ms at p99.9"
}
