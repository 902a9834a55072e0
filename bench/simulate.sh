#!/usr/bin/env bash
# Times the whole `velmira-cli simulate` process on a one-hour bus log at
# 2,000 frames/s (7.2 M lines, about 300 MB) through the largest project
# (bench/make_large_project.py: 500 received and 500 sent frames), against
# `wc -l` on the same file, and measures its peak memory.
# Targets: within 6x the time of `wc -l`, peak RSS under 64 MB.
#
# The log is generated into /dev/shm (or /tmp) and removed afterwards; it is
# never kept. Peak RSS needs GNU time (/usr/bin/time, Debian package "time").
#
# Usage: bench/simulate.sh [PATH_TO_VELMIRA_CLI] [RUNS]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/default/src/velmira-cli}
runs=${2:-5}
gnu_time=/usr/bin/time

if [[ ! -x $cli ]]; then
    echo "simulate.sh: no velmira-cli at $cli (give its path as the first argument)" >&2
    exit 2
fi
base=/dev/shm
[[ -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/velmira-simulate.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$here/make_large_project.py" "$work/project" >/dev/null
"$cli" compile "$work/project" >/dev/null

# 2,000 frames/s for an hour: the 500 received frames (0x100 + k for even k,
# 0x18FF0000 + k for odd k) in turn, every 50th slot an identifier the
# project does not know, data bytes that change now and then.
python3 - "$work/bus.log" <<'PY'
import sys
out = open(sys.argv[1], "w", buffering=1 << 20)
start = 1700000000_000000
lines = []
for n in range(7_200_000):
    t = start + n * 500
    k = (n * 2) % 1000 // 2 * 2 + (n % 2)
    if n % 50 == 49:
        ident = "7%02X" % (n % 200 // 2) if n % 100 == 49 else "18EA%04X" % (n % 97)
    else:
        ident = "%08X" % (0x18FF0000 + k) if k % 2 else "%03X" % (0x100 + k)
    v = (n // 1000) & 0xFF
    lines.append("(%d.%06d) can0 %s#%02X%02X%02X%02X%02X%02X%02X%02X\n"
                 % (t // 1000000, t % 1000000, ident, v, k & 0xFF, 1, 2, 3, 4, v ^ 0x55, 7))
    if len(lines) == 100_000:
        out.write("".join(lines))
        lines = []
out.write("".join(lines))
PY
ls -l "$work/bus.log" | awk '{printf "log: %.0f MB, ", $5 / 1e6}'
wc -l <"$work/bus.log" | awk '{print $1 " lines"}'

best() { sort -g | head -1; }
seconds() { # runs the command and prints its elapsed seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

cat "$work/bus.log" >/dev/null # into the page cache
wc_time=$(for _ in $(seq "$runs"); do seconds wc -l "$work/bus.log"; done | best)
sim_time=$(for _ in $(seq "$runs"); do seconds "$cli" simulate "$work/project" --log "$work/bus.log"; done | best)
all_time=$(for _ in $(seq "$runs"); do
    seconds "$cli" simulate "$work/project" --log "$work/bus.log" --image-csv "$work/image.csv" \
        --events "$work/events.csv" --sent-log "$work/sent.log"
done | best)
rss_kb=$("$gnu_time" -v "$cli" simulate "$work/project" --log "$work/bus.log" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
rss_all_kb=$("$gnu_time" -v "$cli" simulate "$work/project" --log "$work/bus.log" --image-csv "$work/image.csv" \
    --events "$work/events.csv" --sent-log "$work/sent.log" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')

printf 'wc -l:                       %.3f s\n' "$wc_time"
printf 'simulate (summary):          %.3f s  = %.2fx wc -l (target 6x), peak RSS %.1f MB (target 64 MB)\n' \
    "$sim_time" "$(echo "$sim_time / $wc_time" | bc -l)" "$(echo "$rss_kb / 1024" | bc -l)"
printf 'simulate (image, events, sent): %.3f s  = %.2fx wc -l, peak RSS %.1f MB\n' \
    "$all_time" "$(echo "$all_time / $wc_time" | bc -l)" "$(echo "$rss_all_kb / 1024" | bc -l)"
ls -l "$work/image.csv" "$work/events.csv" "$work/sent.log" | awk '{printf "  %s: %.0f MB\n", $9, $5 / 1e6}'
