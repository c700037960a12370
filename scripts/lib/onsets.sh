# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# scripts/bench --onsets, sourced: Tavlin's startPulseAt (OnsetTiming) beside the plain Java loop
# and the C floor, in the conditions of the onsets table, pinned, interleaved. Needs root, build.

# The load, one spinner pinned to each processor of the set, is the timing benchmark's own.
# shellcheck source=scripts/lib/timing.sh
source "$root/scripts/lib/timing.sh"

# Each condition: name|Java|JVM flags|load (idle, spin, fifo)|storm (keep, none, or empty)|methods.
# at1ms is startPulseAt with the lead fixed at the millisecond every wait once spun, for comparison.
# The storms' heap is 256 MB, so that the kept arrays fill the old generation within a run of
# seconds, as a larger heap fills in a session of minutes.
onset_conditions=(
  "idle, Java 17 default (G1)|17||idle||at loop floor start at1ms"
  "idle, Java 8 default (Parallel)|8||idle||at loop floor start"
  "one spinner per processor, Java 17|17||spin||at loop floor start"
  "the same, SCHED_FIFO (chrt -f 10)|17||fifo||at loop floor start at1ms"
  "storm keeping 1 in 64, Java 17 G1|17|-XX:+UseG1GC -Xmx256m|idle|keep|at loop floor start"
  "storm keeping 1 in 64, Java 17 ZGC|17|-XX:+UseZGC -Xmx256m|idle|keep|at loop floor start"
  "storm keeping 1 in 64, Java 8 Parallel|8|-XX:+UseParallelGC -Xmx256m|idle|keep|at loop floor start"
  "storm keeping 1 in 64, Java 8 G1|8|-XX:+UseG1GC -Xmx256m|idle|keep|at loop floor start"
  "storm keeping nothing, Java 8 Parallel|8|-XX:+UseParallelGC -Xmx256m|idle|none|at loop floor start"
  "storm keeping nothing, Java 8 G1|8|-XX:+UseG1GC -Xmx256m|idle|none|at loop floor start"
)
declare -A onset_labels=([at]="(a) startPulseAt" [loop]="(c) plain loop" [floor]="(d) C floor"
  [start]="(b) startPulse" [at1ms]="(a) with the 1 ms lead")

# onsets FRAMES: per condition, 3 runs of each method of FRAMES / 3 frames, the methods taking
# turns run by run, so that a change in the host's own load falls on all.
onsets() {
  local frames=$1 runs=3 cpus jvmroot stage n=0 began=$SECONDS
  cpus=${TAVLIN_ONSET_CPUS:-$( (($(nproc) >= 4)) && echo 2,3 || echo 0,1)}
  local per=$(((frames + runs - 1) / runs))
  jvmroot=$("$root/machine/roots/jvm-root") || { echo "scripts/bench --onsets: needs the JVM root (machine/roots/jvm-root), for Java 8" >&2; exit 1; }
  stage=$(mktemp -d "$jvmroot/tmp/tavlin-onsets.XXXXXX")
  # shellcheck disable=SC2064 # the folder is known now
  trap "timing_unload; rm -rf '$stage'" EXIT
  cp "$build/libtavlin.so" "$build/tavlin.jar" "$build/bench/tavlin-onset-bench.jar" "$build/bench/libtavlin_ioperm_stamp.so" "$stage/"
  local inside=${stage#"$jvmroot"}
  echo "==> per condition $runs runs of $per frames at 60 Hz for each method, methods taking turns run by run; each"
  echo "    code asked right after the flip before its own, 5 ms holds; pinned to processors $cpus; the host's load at the"
  echo "    start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
  local c
  for c in "${onset_conditions[@]}"; do
    local name v flags load storm methods java r m args=()
    IFS='|' read -r name v flags load storm methods <<<"$c"
    java=$(awk -v v="$v" '$1 == v && $2 != "-" {print $2}' "$jvmroot/tavlin-runtimes")
    [[ -n "$java" ]] || { echo "scripts/bench --onsets: the JVM root has no Java $v" >&2; exit 1; }
    local wrap=(taskset -c "$cpus")
    [[ $load == idle ]] || timing_load_on "$cpus"
    [[ $load != fifo ]] || wrap+=(chrt -f 10)
    declare -A files=()
    for ((r = 0; r < runs; r++)); do
      for m in $methods; do
        n=$((n + 1))
        local jvm=("${wrap[@]}" "$root/machine/roots/enter-root" "$jvmroot" /usr/bin/env LD_PRELOAD="$inside/libtavlin_ioperm_stamp.so"
          TAVLIN_STAMPS="$inside/$n.stamps" "$java" -XX:-UsePerfData)
        # shellcheck disable=SC2206 # the collector's flags are words
        jvm+=($flags -Dtavlin.library="$inside/libtavlin.so" -cp "$inside/tavlin.jar:$inside/tavlin-onset-bench.jar")
        # shellcheck disable=SC2086 # $storm unquoted: without a storm it is no word at all
        case $m in
          floor)
            local storm_pid=
            if [[ -n $storm ]]; then
              # The C floor beside the same storm, in a JVM that does nothing else.
              "$root/tests/lib/drop-rawio" "${jvm[@]/TAVLIN_STAMPS=*/TAVLIN_STAMPS=/dev/null}" OnsetTiming storm "$inside/$n.storm" $((per + 120)) "$storm" &
              storm_pid=$!
              sleep 1
            fi
            "$root/tests/lib/drop-rawio" "${wrap[@]}" env LD_PRELOAD="$stage/libtavlin_ioperm_stamp.so" TAVLIN_STAMPS="$stage/$n.stamps" \
              "$build/bench/tavlin_onset_floor" "$stage/$n.plan" "$per"
            [[ -z $storm_pid ]] || wait "$storm_pid" ;;
          at1ms) "$root/tests/lib/drop-rawio" "${jvm[@]}" -Dtavlin.internal.fixedLeadNanos=1000000 OnsetTiming at "$inside/$n.plan" "$per" $storm ;;
          *) "$root/tests/lib/drop-rawio" "${jvm[@]}" OnsetTiming "$m" "$inside/$n.plan" "$per" $storm ;;
        esac
        files[$m]+="${files[$m]:+,}$stage/$n.plan:$stage/$n.stamps"
      done
    done
    timing_unload
    for m in $methods; do args+=("${onset_labels[$m]}=${files[$m]}"); done
    java -cp "$build/bench/tavlin-onset-bench.jar" OnsetStats "$name; load $(cut -d' ' -f1 /proc/loadavg)" "${args[@]}"
    unset files
  done
  echo "lateness beyond the moment asked for, ms; cpu/pulse: CPU time of the thread that waits for the moments (tavlin-pulses"
  echo "for (a) and (b), the loop's own for (c), the C program's for (d)) per pulse; x(c), x(d): the figure over the loop's, the floor's"
  echo "running time: $((SECONDS - began)) s"
}
