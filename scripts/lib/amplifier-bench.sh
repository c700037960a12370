# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# scripts/bench --amplifier: verify's reading of an amplifier's BDF beside MNE's read_raw_bdf and
# find_events, on the same file, warm in the page cache, the median of alternating runs.
# Sourced by scripts/bench, which has built the recorder; needs build and bad.

# Writes FILE.bdf of HOURS hours of CHANNELS EEG signals and a Status channel at 2048 Hz, with a
# code about every second (bits 8 to 15 held high, as an 8-line cable's pull-ups hold them), and
# FILE.csv, the journal of those pulses, its clock 25 ppm slower and 3.5 s behind.
amplifier_bench_files() {
  /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import random, sys
import numpy as np
base, hours, channels = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
hz, records = 2048, int(hours * 3600)
ns = channels + 1
def field(text, width):
    return text.ljust(width)[:width].encode("ascii")
head = b"\xff" + field("BIOSEMI", 7) + field("X", 80) + field("Startdate 01-JAN-2027 X bench", 80) + field("01.01.27", 8) + field("00.00.00", 8)
head += field(str(256 * (ns + 1)), 8) + field("24BIT", 44) + field(str(records), 8) + field("1", 8) + field(str(ns), 4)
labels = [f"A{i + 1}" for i in range(channels)] + ["Status"]
for name, width in (("label", 16), ("transducer", 80), ("dimension", 8), ("physmin", 8), ("physmax", 8), ("digmin", 8), ("digmax", 8),
                    ("prefilter", 80), ("samples", 8), ("reserved", 32)):
    for i, label in enumerate(labels):
        value = {"label": label, "transducer": "active electrode" if i < channels else "Triggers and Status", "dimension": "uV" if i < channels else "Boolean",
                 "physmin": "-262144" if i < channels else "-8388608", "physmax": "262143" if i < channels else "8388607",
                 "digmin": "-8388608", "digmax": "8388607", "prefilter": "", "samples": str(hz), "reserved": ""}[name]
        head += field(value, width)
rng = np.random.default_rng(1)
eeg = rng.integers(-200000, 200000, size=(channels, hz), dtype=np.int32)
eeg_bytes = np.zeros((channels, hz, 3), dtype=np.uint8)
for k in range(3):
    eeg_bytes[:, :, k] = (eeg >> (8 * k)) & 0xFF
eeg_bytes = eeg_bytes.tobytes()
random.seed(2)
pulses, t = [], 0.7
while t < records - 1:
    pulses.append((t, random.randint(1, 255)))
    t += 0.6 + random.random() * 0.8
status = np.full(records * hz, 0xFF00, dtype=np.int32)
for at, code in pulses:
    k = int(np.ceil(at * hz))
    status[k:k + int(0.010 * hz) + 1] |= code
with open(base + ".bdf", "wb") as out:
    out.write(head)
    for r in range(records):
        s = status[r * hz:(r + 1) * hz]
        b = np.stack([s & 0xFF, (s >> 8) & 0xFF, (s >> 16) & 0xFF], axis=1).astype(np.uint8).tobytes()
        out.write(eeg_bytes)
        out.write(b)
with open(base + ".csv", "w") as j:
    j.write("# tavlin journal 2\n# anchor wall_ms=1766534400000 nano_ns=1000000000000\n# obstacles: none\n# certain-obstacle: no\n")
    j.write("seq,kind,port,value,before_ns,after_ns,thread,asked_ns\n")
    seq = 1
    for at, code in pulses:
        sent = 1_000_000_000_000 + round((at - 3.5) / (1 + 25e-6) * 1e9) + 3_600_000_000
        j.write(f"{seq},code,0x378,{code},{sent - 2000},{sent},main,{sent - 2000}\n")
        j.write(f"{seq + 1},zero,0x378,0,{sent + 10_000_000},{sent + 10_002_000},tavlin-pulses,{sent + 10_000_000}\n")
        seq += 2
PY
}

amplifier_bench_mne() { # FILE.bdf: prints the number of events
  MPLCONFIGDIR=${TMPDIR:-/tmp} /usr/bin/python3 -c '
import sys, mne
mne.set_log_level("ERROR")
raw = mne.io.read_raw_bdf(sys.argv[1])
print(len(mne.find_events(raw, mask=0xFF, shortest_event=1)))' "$1"
}

# Seconds of wall time that the command takes, to the millisecond.
amplifier_bench_time() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN {printf "%.3f\n", ns / 1e9}'
}

amplifier_bench() { # rounds
  local rounds=$1 work dir hours channels ours mne i size
  /usr/bin/python3 -c 'import mne' 2>/dev/null || bad "--amplifier needs Debian's MNE: apt-get install python3-mne"
  work=$(mktemp -d "$build/bench.XXXXXX")
  trap 'rm -rf "$work"' RETURN
  echo "| file | size | verify -Xmx256m, s | MNE read_raw_bdf + find_events, s | verify / MNE | markers (verify, MNE) |"
  echo "|---|---|---|---|---|---|"
  for shape in 1:32 8:1; do
    hours=${shape%%:*} channels=${shape##*:}
    dir="$work/$hours-$channels"
    mkdir "$dir"
    amplifier_bench_files "$dir/session" "$hours" "$channels"
    size=$(du -m "$dir/session.bdf" | cut -f1)
    cat "$dir/session.bdf" >/dev/null # warm in the page cache, for both readers alike
    local ours_runs=() mne_runs=()
    for ((i = 0; i < rounds; i++)); do
      ours_runs+=("$(amplifier_bench_time java -Xmx256m -jar "$build/tavlin-recorder.jar" verify --quiet "$dir/session.bdf" "$dir/session.csv")")
      mne_runs+=("$(amplifier_bench_time amplifier_bench_mne "$dir/session.bdf")")
    done
    ours=$(printf '%s\n' "${ours_runs[@]}" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}')
    mne=$(printf '%s\n' "${mne_runs[@]}" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}')
    local found status=0
    found=$(java -Xmx256m -jar "$build/tavlin-recorder.jar" verify --events "$dir/events.csv" "$dir/session.bdf" "$dir/session.csv" | sed -n 's/^pulses: \([0-9]*\) matched.*/\1/p') || status=$?
    echo "| $hours h, $channels EEG channel(s) + Status, 2048 Hz | $size MB | $ours | $mne | $(awk -v a="$ours" -v b="$mne" 'BEGIN {printf "%.2f", a / b}') | $found matched (status $status), $(amplifier_bench_mne "$dir/session.bdf") |"
    rm -f "$dir/session.bdf"
  done
}
