# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# scripts/bench --timing, sourced: each condition runs PulseTiming in a fresh JVM whose ioperm is
# the stand-in that stamps and refuses, then its rows of the table. Needs root, build, cp_java,
# rounds, timing_only (the parts asked for; empty for all) and timing_cpus (the pinned parts' processors).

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
    -cp "$inside/tavlin.jar:$inside/tavlin-bench8.jar" PulseTiming run "$inside/$n.plan" "${timing_rounds:-$rounds}" "${opts[@]}"
  timing_rows+=("$(java -cp "$cp_java" PulseTiming analyse "$name" "$dir/$n.plan" "$dir/$n.stamps")")
  rm -f "$dir/$n.plan" "$dir/$n.stamps"
}

# 1 ms pulses on 0x378 beside a flood of plain writes on 0x278, without and with the journal,
# pinned to the --cpus processors, three JVMs each, interleaved: the pulses' widths beyond the
# hold, and the flood's rate, which is what the journal costs its writer instead.
timing_flood() {
  local out=$1 r mode j cpus=$timing_cpus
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

# One spinning process at nice 0 on each processor of the set $1, as a lab PC's other work would be.
timing_load_on() {
  local part cpu
  for part in ${1//,/ }; do
    for ((cpu = ${part%-*}; cpu <= ${part#*-}; cpu++)); do
      taskset -c "$cpu" bash -c 'while :; do :; done' &
      timing_busy+=($!)
    done
  done
}

# The JVM root's Java VERSION (machine/roots/jvm-root), staged once: sets timing_jvmroot,
# timing_stage_dir and timing_java, the java to run inside it; fails where there is none.
timing_root_java() {
  if [[ -z "${timing_jvmroot:-}" ]]; then
    timing_jvmroot=$("$root/machine/roots/jvm-root" 2>/dev/null) || return 1
    timing_stage_dir=$(mktemp -d "$timing_jvmroot/tmp/tavlin-bench.XXXXXX")
    timing_stage "$timing_stage_dir"
  fi
  timing_java=$(awk -v v="$1" '$1 == v && $2 != "-" {print $2}' "$timing_jvmroot/tavlin-runtimes")
  [[ -n "$timing_java" ]]
}

# Java 8, MATLAB's runtime through R2026a, under the allocation storm with each collector it has,
# and idle: three JVMs each of a third of the rounds, the collectors interleaved JVM by JVM in the
# same minutes, each pinned to the same processors, so that the host's other load falls on all.
timing_java8() {
  local r gc cpus=$timing_cpus timing_rounds=$(((rounds + 2) / 3))
  timing_root_java 8 || { timing_rows+=("Java 8: skipped, no JVM root with Java 8 (machine/roots/jvm-root)"); return 0; }
  local in=("$root/machine/roots/enter-root" "$timing_jvmroot") inside=${timing_stage_dir#"$timing_jvmroot"}
  local gcs=("Parallel:-XX:+UseParallelGC" "Parallel, young 16 MB:-XX:+UseParallelGC -Xmn16m" "G1:-XX:+UseG1GC"
    "CMS:-XX:+UseConcMarkSweepGC" "idle, Parallel:-XX:+UseParallelGC")
  echo "==> Java 8: the allocation storm under each collector, and idle; 3 JVMs of $timing_rounds rounds each, interleaved, pinned to processors $cpus"
  for r in 1 2 3; do
    for gc in "${gcs[@]}"; do
      local storm=(--storm 2)
      [[ "${gc%%:*}" != idle* ]] || storm=()
      # shellcheck disable=SC2086 # the collector's flags are words
      timing_run "Java 8, ${gc%%:*}, JVM $r" "$timing_stage_dir" "$inside" taskset -c "$cpus" "${in[@]}" -- "$timing_java" ${gc#*:} -Xmx1g -- "${storm[@]}"
    done
  done
}

# Four ports pulsed at once from four threads, idle and with every pinned processor busy, with
# what helps there: SCHED_FIFO, and two ports instead of four; three JVMs each, interleaved.
timing_ports() {
  local r cpus=$timing_cpus timing_rounds=$(((rounds + 2) / 3))
  echo "==> four ports at once, one thread each, pinned to processors $cpus; busy: one process spinning on each of them at nice 0"
  for r in 1 2 3; do
    timing_run "4 ports, idle, JVM $r" "$timing_out" "$timing_out" taskset -c "$cpus" -- java -- --ports 4
    timing_load_on "$cpus"
    timing_run "4 ports, busy, JVM $r" "$timing_out" "$timing_out" taskset -c "$cpus" -- java -- --ports 4
    timing_run "4 ports, busy, chrt -f 10, JVM $r" "$timing_out" "$timing_out" taskset -c "$cpus" chrt -f 10 -- java -- --ports 4
    timing_run "2 ports, busy, JVM $r" "$timing_out" "$timing_out" taskset -c "$cpus" -- java -- --ports 2
    timing_unload
  done
}

# startPulse at a fast paradigm's rate: the share of a core that Tavlin's thread takes, since it
# spins for the last millisecond before each write. At 500 a second, 1 ms holds leave no room for
# the rest after each 0, so every pulse queues behind the last; 0.5 ms holds, or 450 pulses a
# second, find the port free. Three JVMs of 5000 pulses each, interleaved.
timing_rate() {
  local r rate
  echo "==> startPulse, 5000 pulses at 500 a second of 0.5 and of 1 ms, and at 450 of 1 ms, 3 JVMs each, pinned to processors $timing_cpus"
  for r in 1 2 3; do
    for rate in 500:500 500:1000 450:1000; do
      timing_rounds=5000 timing_run "${rate%:*} a second, ${rate#*:} us, JVM $r" "$timing_out" "$timing_out" \
        taskset -c "$timing_cpus" -- java -- --rate "${rate%:*}" --hold-us "${rate#*:}"
    done
  done
}

timing_stage() {
  cp "$build/libtavlin.so" "$build/tavlin.jar" "$build/bench/tavlin-bench.jar" "$build/bench/tavlin-bench8.jar" \
    "$build/bench/libtavlin_ioperm_stamp.so" "$1/"
}

# Whether PART of the run was asked for: all of them unless --only named some.
timing_wants() { [[ -z "${timing_only:-}" || ",$timing_only," == *",$1,"* ]]; }

timing() {
  local out v
  out=$(mktemp -d "$build/bench.XXXXXX")
  timing_out=$out timing_stage_dir='' timing_jvmroot=''
  trap 'timing_unload; rm -rf "$timing_out" ${timing_stage_dir:+"$timing_stage_dir"}' EXIT
  timing_stage "$out"
  timing_rows=()
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) on $(nproc) processors before the run; pinned parts use processors $timing_cpus"
  local here=(-- java) storm=(-- --storm 2)
  # The scheduling the timing page recommends: nice -20, in a session of its own whose autogroup
  # is at nice -20 too, since where the kernel groups processes by session nice counts only
  # against the processes of the same session.
  # shellcheck disable=SC2016 # expanded by that shell
  local raised=(setsid -w bash -c 'echo -20 >/proc/self/autogroup 2>/dev/null || true; exec nice -n -20 "$@"' raised)
  if timing_wants first; then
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
  fi
  ! timing_wants flood || timing_flood "$out"
  if timing_wants conditions; then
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
  fi
  if timing_wants virtual; then
    # Virtual threads need JDK 21 or newer: the JVM root's, entered as the JVM matrix enters it.
    for v in 21 25; do
      if ! timing_root_java "$v"; then
        timing_rows+=("from a virtual thread, JDK $v: skipped, no JVM root with JDK $v (machine/roots/jvm-root needs root and debootstrap)")
        continue
      fi
      timing_run "from a virtual thread, JDK $v" "$timing_stage_dir" "${timing_stage_dir#"$timing_jvmroot"}" \
        "$root/machine/roots/enter-root" "$timing_jvmroot" -- "$timing_java" --enable-native-access=ALL-UNNAMED -- --virtual
    done
  fi
  ! timing_wants java8 || timing_java8
  ! timing_wants ports || timing_ports
  ! timing_wants rate || timing_rate
  printf '%-34s %-10s %4s %6s %8s %8s %8s %8s %8s %7s   %s\n' condition call hold pulses \
    "min ms" "median" p99 p99.9 max "CPU ms" "codes by caller, 0s by Tavlin's thread"
  printf '%s\n' "${timing_rows[@]}"
  timing_summary
}

# The conditions run in several JVMs, each over all its pulses pooled: the lowest to the highest
# JVM's median, p99 and p99.9 beyond the hold, and the share of Tavlin's thread, in one line each.
timing_summary() {
  printf '%s\n' "${timing_rows[@]}" | awk '
    / JVM [0-9]+ +all / {
      name = $0; sub(/, JVM [0-9]+ +all .*/, "", name)
      if (!(name in n)) order[++names] = name
      k = ++n[name]; med[name, k] = $(NF - 5); p99[name, k] = $(NF - 4); p999[name, k] = $(NF - 3); pulses[name] += $(NF - 7)
    }
    /% of a core/ && last != "" { match($0, /[0-9.]+ % of a core/); core[last] = core[last] (core[last] == "" ? "" : ", ") substr($0, RSTART, RLENGTH - 10) }
    / JVM [0-9]+ +all / { last = name }
    function range(a, name, k, lo, hi, i) {
      lo = hi = a[name, 1]
      for (i = 2; i <= k; i++) { if (a[name, i] + 0 < lo + 0) lo = a[name, i]; if (a[name, i] + 0 > hi + 0) hi = a[name, i] }
      return lo == hi ? lo : lo " to " hi
    }
    END {
      if (!names) exit
      print "summary, the lowest to the highest JVM, ms beyond the hold over each JVM'"'"'s pulses:"
      printf "  %-32s %5s %6s  %-18s %-18s %-18s %s\n", "condition", "JVMs", "pulses", "median", "p99", "p99.9", "Tavlin'"'"'s thread, % of a core"
      for (i = 1; i <= names; i++) {
        m = order[i]
        printf "  %-32s %5d %6d  %-18s %-18s %-18s %s\n", m, n[m], pulses[m], range(med, m, n[m]), range(p99, m, n[m]), range(p999, m, n[m]), core[m]
      }
    }'
}
