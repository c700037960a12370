# SPDX-License-Identifier: Apache-2.0
# Sourced by octave-session: the lines each octave_SCRIPT.m must print, in order, into the array
# expected (a line as it must be, or "~" and an ERE it must match), and the checks of the
# lifecycle's journals and the exit's. It reads script, mode, port, setup, check and source from octave-session.

expected=("$setup")
case $script in
  writes)
    if ((port <= 255)); then
      expected+=("pairs: 9 port classes (double single uint8 int16 uint16 int32 uint32 int64 uint64) by 11 value classes")
      writes=217
    else
      expected+=("pairs: 7 port classes (double single uint16 int32 uint32 int64 uint64) by 11 value classes")
      writes=173
    fi
    # One line each, with its identifier, naming the argument as it was passed.
    value="~^refused: lpt:value lpt\\.write: value"
    port_="~^refused: lpt:port lpt\\.write: port"
    code="~^refused: lpt:code lpt\\.pulse: code"
    hold="~^refused: lpt:hold lpt\\.pulse: hold"
    never="never a trigger port; nothing was written\\. Pass the trigger port's address"
    expected+=(
      "$value 65\\.7 \\(double\\) is not a whole number; the toolbox does not round; nothing was written\\. Pass one whole number from 0 to 255$"
      "$value -1 \\(double\\) is outside 0 to 255; nothing was written"
      "$value 256 \\(double\\) is outside 0 to 255; nothing was written"
      "$value NaN \\(double\\) is NaN, not a number; nothing was written"
      "$value Inf \\(double\\) is infinite; nothing was written"
      "$value '5' \\(char\\) is text, not a number; nothing was written"
      "$value a 1x2 double is not one number; nothing was written"
      "$port_ true \\(logical\\) is a logical, never a port address; nothing was written\\. Pass the port's address as one number from 0 to 0xFFFF, such as 0x378 or 888$"
      "$port_ '$(printf '0x%X' "$port")' \\(char\\) is text, not a number: write 0x378 without quotes, or hex2dec\\('378'\\); nothing was written"
      "$port_ $port\\.5 \\(double\\) is not a whole number; nothing was written"
      "$port_ $((port + 65536)) \\(double\\) is outside 0 to 0xFFFF; nothing was written"
      "$port_ -$port \\(double\\) is outside 0 to 0xFFFF; nothing was written"
      "$port_ -12272 \\(int16\\) is outside 0 to 0xFFFF; nothing was written"
      "$port_ 0x64 \\(100\\) is the keyboard controller, whose command 0xFE resets the PC, $never"
      "$port_ 0xCF9 \\(3321\\) is PCI configuration, where 0xCF9 resets the PC, $never"
      "~^refused: lpt:option lpt\\.write: option 'AnyPort' takes true or false, not 'yes' \\(char\\); nothing was written$"
      "$code 0 \\(double\\) is outside 1 to 255; nothing was written\\. Pass one whole number from 1 to 255$"
      "$code 256 \\(double\\) is outside 1 to 255; nothing was written"
      "$code 5\\.5 \\(double\\) is not a whole number; the toolbox does not round; nothing was written"
      "$hold -1 \\(double\\) is not a duration; nothing was written\\. Pass one number of milliseconds, 0 or more, such as 5 or 0\\.5$"
      "$hold NaN \\(double\\) is not a duration; nothing was written"
      "$hold true \\(logical\\) is not a duration; nothing was written"
      "raw refused: [java] java.lang.IllegalArgumentException: value NaN is not a number; pass the byte to write, 0 to 255"
      "raw refused: [java] java.lang.IllegalArgumentException: port true is a logical, not a port address; pass the port's address, such as 888 for 0x378"
      "help: LPT.PULSE  Send a trigger pulse: CODE on PORT for MS milliseconds, then 0."
      "help names: milliseconds, 1 to 255, System.nanoTime(), Example:, lpt:code"
      "${check[@]}"
      "TAVLIN-DONE $writes writes") ;;
  reload)
    expected+=("library: $source" "after the reload, library: $source" "TAVLIN-DONE 7 writes") ;;
  exit)
    expected+=("~^started at [0-9]+ ns; exiting at [0-9]+ ns$" "TAVLIN-DONE 3 writes") ;;
  require)
    expected+=(
      "~^ports: 0 found, warned lpt:noPort: lpt\\.ports: no parallel port found in /proc/sys/dev/parport, /proc/ioports or /sys/bus/pci/devices; load the parallel-port driver \\(modprobe parport_pc\\)"
      "ports without an output: warned lpt:noPort; printed []")
    if [[ "$mode" == unprivileged ]]; then
      expected+=("~^require: lpt:access lpt\\.require: writes to port 0x[0-9a-f]+ from this thread would have no effect: .*CAP_SYS_RAWIO" "TAVLIN-DONE 0 writes")
    else
      expected+=("require: returned" "TAVLIN-DONE 2 writes")
    fi ;;
  lifecycle)
    expected+=("~^asked at [0-9]+ ns; onset promised [+-]0 ns from it$" "TAVLIN-DONE 8 writes") ;;
esac

# check_journals DIR PORT ASKED: the lifecycle's two journals, one per class loader, hold every
# write it made, each pulse's code standing at least its hold by the clock readings around the
# writes (the 0's before_ns minus the code's after_ns), and each started pulse's 0 written by
# Tavlin's own thread. The pulse asked for at ASKED (ns, as lpt.now() gave it to the script) has
# that moment as its asked_ns and its code written no earlier, by Tavlin's thread.
# journal_format: sets magic and columns to the journal's first line and header, as the recorder's
# build printed them from the journal's one definition (java/tavlin/journalformat/JournalFormat.java);
# the checks read the columns by name.
journal_format() {
  magic=$(sed -n 's/^magic=//p' "$TAVLIN_BUILD/journal-format.txt")
  columns=$(sed -n 's/^columns=//p' "$TAVLIN_BUILD/journal-format.txt")
  [[ -n "$magic" && -n "$columns" ]] || { echo "FAIL: $TAVLIN_BUILD/journal-format.txt does not give the journal's format"; return 1; }
}

check_journals() {
  local dir=$1 port=$2 asked=$3 bad=0 file want got magic columns
  journal_format || return 1
  got=$(cd "$dir" && ls | xargs)
  [[ "$got" == "first.csv second.csv" ]] || { echo "FAIL: journals [$got], want [first.csv second.csv]"; return 1; }
  for file in first second; do
    # kind value and, for a 0, the hold its code had to stand and whether Tavlin's thread wrote it
    case $file in
      first) want="code 17 | zero 0 100 tavlin-pulses" ;;
      second) want="code 68 asked not early tavlin-pulses | zero 0 20 tavlin-pulses | code 34 | zero 0 20 - | code 51 | zero 0 300 tavlin-pulses" ;;
    esac
    got=$(awk -F, -v port="$(printf '0x%x' "$port")" -v asked="$asked" -v magic="$magic" -v columns="$columns" '
      NR == 1 { if ($0 != magic) { print "first line: " $0; exit } next }
      /^#/ { next }
      !header { header = 1; if ($0 != columns) print "header: " $0; for (i = 1; i <= NF; i++) c[$i] = i; next }
      { kind = $c["kind"]; value = $c["value"]; out = out (n++ ? " | " : "") kind " " value }
      tolower($c["port"]) != port { out = out " at " $c["port"] }
      kind == "code" { after = $c["after_ns"]; hold = value == 17 ? 100 : value == 51 ? 300 : 20; started = value != 34 }
      kind == "code" && value == 68 {
        d = $c["asked_ns"] - asked
        out = out " " (d > -1000 && d < 1000 ? "asked" : "asked at " $c["asked_ns"] ", not " asked) \
          " " ($c["before_ns"] >= $c["asked_ns"] ? "not early" : "early") " " $c["thread"]
      }
      kind == "zero" { out = out " " ($c["before_ns"] - after >= hold * 1000000 ? hold : "short") " " (started ? $c["thread"] : "-") }
      END { printf "%s", out }' "$dir/$file.csv")
    if [[ "$got" == "$want" ]]; then
      echo "ok: journal $file.csv: $got"
    else
      echo "FAIL: journal $file.csv: got [$got], want [$want]"
      bad=1
    fi
  done
  return "$bad"
}

# check_exit_journal DIR PORT EXITING ENDED: the exit case's journal holds the code, then the reset
# that the exit handler made once the code had stood the shutdown hook's limit, and not the
# pulse's own 0 (the exit never waited out the 20 s hold), then the onCleanup's write, each on
# PORT. Time is the guest's: the journal's readings, EXITING (nanoTime just before exit) and
# ENDED, the guest's uptime once Octave had ended, which counts as nanoTime does in a guest that
# never sleeps. The code must stand at least the 1 s limit; Octave must end before the hold would.
check_exit_journal() {
  local file=$1/exit.csv port=$2 exiting=$3 ended=$4 got kinds stood after ends magic columns
  journal_format || return 1
  got=$(awk -F, -v port="$(printf '0x%x' "$port")" -v exiting="$exiting" -v ended="$ended" -v magic="$magic" -v columns="$columns" '
    NR == 1 { if ($0 != magic) { print "first line: " $0; exit } next }
    /^#/ { next }
    !header { header = 1; if ($0 != columns) print "header: " $0; for (i = 1; i <= NF; i++) c[$i] = i; next }
    { out = out (n++ ? " | " : "") $c["kind"] " " $c["value"] " " $c["thread"] }
    tolower($c["port"]) != port { out = out " at " $c["port"] }
    $c["kind"] == "code" { code = $c["after_ns"] }
    $c["kind"] == "reset" { reset = $c["before_ns"] }
    END {
      if (reset) printf "%s;%.1f;%.1f;%.2f", out, (reset - code) / 1e6, (reset - exiting) / 1e6, ended - code / 1e9
      else printf "%s;(no reset);(no reset);%.2f", out, ended - code / 1e9
    }' "$file")
  IFS=';' read -r kinds stood after ends <<<"$got"
  local summary="$kinds; the code stood $stood ms of its 20000 ms hold, reset $after ms after exit was called; Octave ended $ends s after the code"
  if [[ "$kinds" =~ ^"code 42 main | reset 0 "(tavlin-pulses|main)" | write 0 main"$ ]] \
    && awk -v s="$stood" -v e="$ends" 'BEGIN { exit !(s >= 1000 && s < 20000 && e < 20) }'; then
    echo "ok: journal exit.csv: $summary"
  else
    echo "FAIL: journal exit.csv: $summary; want code 42, the reset once the code had stood 1 s or more, the onCleanup's 0, and an end before the hold's"
    return 1
  fi
}
