# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# scripts/bench --report, sourced: the recorder's report over journals of a long day, each size
# at a small heap, its time and its largest resident size. Needs build/tavlin-recorder.jar.

# report_journal ROWS FILE: a whole journal of version 3 of ROWS rows, a pulse of 5 ms every
# 10 ms on port 0x378, each code and 0 bracketed as tavlin.Port brackets them.
report_journal() {
  awk -v n="$1" 'BEGIN {
    print "# tavlin journal 3"; print "# anchor wall_ms=1798188200000 nano_ns=2297821207943"
    print "# process 5120@lab-pc, Java 17.0.15, class loader 30946e09"; print "# started on thread main"
    print "# certain-obstacle: no"; print "seq,kind,port,value,before_ns,after_ns,thread,asked_ns"
    t = 2297900000000
    for (i = 0; i < n; i++) {
      if (i % 2 == 0) printf "%d,code,0x378,%d,%.0f,%.0f,main,%.0f\n", i, (i / 2) % 255 + 1, t, t + 1000, t - 1000
      else { printf "%d,zero,0x378,0,%.0f,%.0f,tavlin-pulses,%.0f\n", i, t + 5002000, t + 5003000, t + 5001000; t += 10000000 }
    }
    printf "# closed records=%d last_seq=%d certain-obstacle: no\n", n, n - 1 }' >"$2"
}

# report_bench "HEAP..." "OPTION..." ROWS...: one line per size and heap: rows, file size, heap,
# options, status, seconds, largest resident size, and the verdict or the error. An @ in the
# options is the folder the report's files go to (--svg @/p.svg), removed with the journals.
report_bench() {
  local heaps=$1 options=$2 heap rows out file status seconds kb
  shift 2
  out=$(mktemp -d "$build/report-bench.XXXXXX")
  # shellcheck disable=SC2064 # the folder is known now
  trap "rm -rf '$out'" EXIT
  for rows in "$@"; do
    file=$out/journal-$rows.csv
    report_journal "$rows" "$file"
    for heap in $heaps; do
      status=0
      # shellcheck disable=SC2086 # the options are words
      /usr/bin/time -f '%e %M' -o "$out/time" java -Xmx"$heap" -jar "$build/tavlin-recorder.jar" report ${options//@/$out} "$file" \
        >"$out/report" 2>"$out/err" || status=$?
      # time puts "Command exited with non-zero status N" before its figures where the command failed.
      read -r seconds kb < <(tail -n1 "$out/time")
      printf '%-10s %6s %5s %-22s %6s %7s %7s  %s\n' "$rows" "$(($(stat -c %s "$file") >> 20))" "$heap" "${options:--}" "$status" "$seconds" \
        "$((kb >> 10))" \
        "$(grep -h '^verdict:\|^tavlin-recorder:' "$out/report" "$out/err" | head -n1 | cut -c1-44)"
    done
    rm -f "$file"
  done
  rm -rf "$out"
  trap - EXIT
}
