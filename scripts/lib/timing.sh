# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# scripts/bench --timing, sourced: each condition runs PulseTiming in a fresh JVM whose ioperm is
# the stand-in that stamps and refuses, then its rows of the table. Needs root, build, cp_java.

timing_busy=()
# Every core busy with a process at the default nice level, as a lab PC's other work would be.
timing_load() {
  local i
  for ((i = 0; i < $(nproc); i++)); do
    bash -c 'while :; do :; done' &
    timing_busy+=($!)
  done
}
timing_unload() {
  ((${#timing_busy[@]})) || return 0
  kill "${timing_busy[@]}" 2>/dev/null || true
  wait "${timing_busy[@]}" 2>/dev/null || true
  timing_busy=()
}

# timing_run NAME DIR INSIDE WRAP... -- JAVA JVM-FLAG... -- PULSETIMING-OPTION...: one condition;
# DIR is the staged folder, INSIDE the same as the JVM sees it (WRAP may enter a root).
timing_run() {
  local name=$1 dir=$2 inside=$3 wrap=() flags=() opts=()
  shift 3
  while [[ "$1" != -- ]]; do wrap+=("$1"); shift; done
  shift
  while [[ "$1" != -- ]]; do flags+=("$1"); shift; done
  shift
  opts=("$@")
  local n=${#timing_rows[@]}
  "$root/tests/lib/drop-rawio" "${wrap[@]}" env LD_PRELOAD="$inside/libtavlin_ioperm_stamp.so" \
    TAVLIN_STAMPS="$inside/$n.stamps" "${flags[@]}" -XX:-UsePerfData -Dtavlin.library="$inside/libtavlin.so" \
    -cp "$inside/tavlin.jar:$inside/tavlin-bench.jar" PulseTiming run "$inside/$n.plan" "$rounds" "${opts[@]}"
  timing_rows+=("$(java -cp "$cp_java" PulseTiming analyse "$name" "$dir/$n.plan" "$dir/$n.stamps")")
}

# 1 ms pulses on 0x378 beside a flood of plain writes on 0x278, without and with the journal,
# pinned to two processors, three JVMs each, interleaved: the pulses' widths beyond the hold,
# and the flood's rate, which is what the journal costs its writer instead.
timing_flood() {
  local out=$1 r mode j cpus=0,1
  echo "==> 1 ms pulses beside a flood of plain writes on another port, pinned to processors $cpus, 3 JVMs each"
  printf '%-26s %6s %9s %9s %9s %9s %12s\n' "flood on 0x278" pulses "median ms" "p99" "p99.9" "max" "flood Mw/s"
  for r in 1 2 3; do
    for mode in none journal; do
      j=none
      [[ $mode == none ]] || j="$out/flood-$r.csv"
      "$root/tests/lib/drop-rawio" taskset -c "$cpus" env LD_PRELOAD="$out/libtavlin_ioperm_stamp.so" \
        TAVLIN_STAMPS="$out/flood.stamps" TAVLIN_STAMP_ONLY=0x378 java -XX:-UsePerfData -Dtavlin.library="$out/libtavlin.so" \
        -cp "$out/tavlin.jar:$out/tavlin-bench.jar" FloodTiming run "$j" 2000 >"$out/flood.run"
      java -cp "$cp_java" FloodTiming analyse "$([[ $mode == none ]] && echo "no journal" || echo "journalled")" \
        "$out/flood.stamps" "$out/flood.run"
      rm -f "$out/flood-$r.csv"
    done
  done
}

timing_stage() {
  cp "$build/libtavlin.so" "$build/tavlin.jar" "$build/bench/tavlin-bench.jar" "$build/bench/libtavlin_ioperm_stamp.so" "$1/"
}

timing() {
  local out jvmroot java v
  out=$(mktemp -d "$build/bench.XXXXXX")
  timing_out=$out timing_stage_dir=
  trap 'timing_unload; rm -rf "$timing_out" ${timing_stage_dir:+"$timing_stage_dir"}' EXIT
  timing_stage "$out"
  timing_rows=()
  local here=(-- java) storm=(-- --storm 2)
  # The scheduling the timing page recommends: nice -20, in a session of its own whose autogroup
  # is at nice -20 too, since where the kernel groups processes by session nice counts only
  # against the processes of the same session.
  # shellcheck disable=SC2016 # expanded by that shell
  local raised=(setsid -w bash -c 'echo -20 >/proc/self/autogroup 2>/dev/null || true; exec nice -n -20 "$@"' raised)
  echo "==> first-call latency: the first and the tenth startPulse's return, 5 fresh JVMs each"
  local a b i
  for i in 1 2 3 4 5; do
    a+=$("$root/tests/lib/drop-rawio" env LD_PRELOAD="$out/libtavlin_ioperm_stamp.so" java -XX:-UsePerfData \
      -Dtavlin.library="$out/libtavlin.so" -cp "$cp_java" PulseTiming first)$'\n'
    b+=$("$root/tests/lib/drop-rawio" env LD_PRELOAD="$out/libtavlin_ioperm_stamp.so" java -XX:-UsePerfData \
      -Dtavlin.library="$out/libtavlin.so" -cp "$cp_java" PulseTiming first --require)$'\n'
  done
  # median COLUMN: the median of one column of the runs' lines.
  median() { sed '/^$/d' | awk -v c="$1" '{print $c}' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
  printf 'without requireAccess: first startPulse median %s us, tenth %s us\n' "$(median 2 <<<"$a")" "$(median 3 <<<"$a")"
  printf 'after requireAccess:   first startPulse median %s us, tenth %s us, first / tenth %s (goal about 2 at most); requireAccess itself %s us\n' \
    "$(median 2 <<<"$b")" "$(median 3 <<<"$b")" "$(awk -v f="$(median 2 <<<"$b")" -v t="$(median 3 <<<"$b")" 'BEGIN {printf "%.2f", f / t}')" \
    "$(median 1 <<<"$b")"

  timing_flood "$out"
  echo "==> $rounds rounds per condition of pulse and startPulse at 1, 5 and 10 ms, interleaved (about $((rounds * 70 / 1000)) s each)"
  echo "    raised: nice -20 in a session of its own, its autogroup at nice -20; busy: $(nproc) processes spinning at nice 0"
  timing_run "idle" "$out" "$out" "${here[@]}" --
  timing_run "idle, raised" "$out" "$out" "${raised[@]}" "${here[@]}" --
  timing_load
  timing_run "all cores busy, raised" "$out" "$out" "${raised[@]}" "${here[@]}" --
  timing_run "all cores busy, SCHED_FIFO 10" "$out" "$out" chrt -f 10 "${here[@]}" --
  timing_run "all cores busy, default scheduling" "$out" "$out" "${here[@]}" --
  timing_unload
  timing_run "allocation storm, ZGC" "$out" "$out" "${here[@]}" -XX:+UseZGC -Xmx1g "${storm[@]}"
  timing_run "allocation storm, G1" "$out" "$out" "${here[@]}" -XX:+UseG1GC -Xmx1g "${storm[@]}"
  timing_run "allocation storm, Parallel" "$out" "$out" "${here[@]}" -XX:+UseParallelGC -Xmx1g "${storm[@]}"
  # Virtual threads need JDK 21 or newer: the JVM root's, entered as the JVM matrix enters it.
  if jvmroot=$("$root/machine/roots/jvm-root" 2>/dev/null); then
    local stage
    stage=$(mktemp -d "$jvmroot/tmp/tavlin-bench.XXXXXX")
    timing_stage_dir=$stage
    timing_stage "$stage"
    for v in 21 25; do
      java=$(awk -v v="$v" '$1 == v && $2 != "-" {print $2}' "$jvmroot/tavlin-runtimes")
      [[ -n "$java" ]] || { timing_rows+=("from a virtual thread, JDK $v: skipped, the JVM root has no JDK $v"); continue; }
      timing_run "from a virtual thread, JDK $v" "$stage" "${stage#"$jvmroot"}" "$root/machine/roots/enter-root" "$jvmroot" \
        -- "$java" --enable-native-access=ALL-UNNAMED -- --virtual
    done
  else
    timing_rows+=("from a virtual thread: skipped, no JVM root (machine/roots/jvm-root needs root and debootstrap)")
  fi
  printf '%-34s %-10s %4s %6s %8s %8s %8s %8s %8s %7s   %s\n' condition call hold pulses \
    "min ms" "median" p99 p99.9 max "CPU ms" "codes by caller, 0s by Tavlin's thread"
  printf '%s\n' "${timing_rows[@]}"
}
