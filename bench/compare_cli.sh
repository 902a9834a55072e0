#!/usr/bin/env bash
# Times the whole `velmira-cli compile` process on the largest project against
# `cat` of the same five documents and against the durable-write floor (a
# program that reads the five documents and writes two files with fsync and
# rename, bench/floor), and measures the compile's peak memory.
#
# Usage: bench/compare_cli.sh [PATH_TO_VELMIRA_CLI] [REPETITIONS]
# Targets: compile within 2x the time of the durable-write floor, peak RSS at
# most 10 MB; the ratio to cat is shown for reference.
# Uses hyperfine when installed, else a timed loop; peak RSS needs GNU time
# (/usr/bin/time, Debian package "time").
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/default/src/velmira-cli}
floor=$(dirname "$cli")/../bench/durable_write_floor
repetitions=${2:-300}
rounds=3

if [[ ! -x $cli ]]; then
    echo "compare_cli.sh: no velmira-cli at $cli (give its path as the first argument)" >&2
    exit 2
fi

if [[ ! -x $floor ]]; then
    echo "compare_cli.sh: no durable_write_floor at $floor (build the benchmarks)" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project=$work/Large
python3 "$here/make_large_project.py" "$project"
documents=("$project/pargen.xml" "$project/Receive_Frame.xml" "$project/Send_Frame.xml"
           "$project/Receive_Info.xml" "$project/Send_Info.xml")

"$cli" compile "$project"

# Mean nanoseconds per run of the command over the repetitions.
mean_ns() {
    local start end i
    start=$(date +%s%N)
    for ((i = 0; i < repetitions; i++)); do
        "$@" >/dev/null
    done
    end=$(date +%s%N)
    echo $(((end - start) / repetitions))
}

if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 10 --runs "$repetitions" --export-json "$work/times.json" \
        "$cli compile $project" "cat ${documents[*]}" "$floor $project/bin ${documents[*]}" >&2
    read -r compile_ns cat_ns floor_ns < <(python3 -c '
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print(*(int(result["mean"] * 1e9) for result in results))' "$work/times.json")
    method="hyperfine, $repetitions runs each"
else
    # Alternate the two loops and keep each one's best round, to damp other load on the machine.
    compile_ns=0
    cat_ns=0
    floor_ns=0
    for ((round = 0; round < rounds; round++)); do
        c=$(mean_ns "$cli" compile "$project")
        k=$(mean_ns cat "${documents[@]}")
        f=$(mean_ns "$floor" "$project/bin" "${documents[@]}")
        ((compile_ns == 0 || c < compile_ns)) && compile_ns=$c
        ((cat_ns == 0 || k < cat_ns)) && cat_ns=$k
        ((floor_ns == 0 || f < floor_ns)) && floor_ns=$f
    done
    method="timed loop, best of $rounds rounds of $repetitions runs each"
fi

echo "method:          $method"
echo "velmira-cli compile: $(awk -v n="$compile_ns" 'BEGIN { printf "%.3f ms", n / 1e6 }') per run"
echo "cat of documents:    $(awk -v n="$cat_ns" 'BEGIN { printf "%.3f ms", n / 1e6 }') per run"
echo "durable-write floor: $(awk -v n="$floor_ns" 'BEGIN { printf "%.3f ms", n / 1e6 }') per run"
echo "ratio to floor:  $(awk -v a="$compile_ns" -v b="$floor_ns" 'BEGIN { printf "%.2f", a / b }') (target <= 2)"
echo "ratio to cat:    $(awk -v a="$compile_ns" -v b="$cat_ns" 'BEGIN { printf "%.2f", a / b }')"

if [[ -x /usr/bin/time ]]; then
    rss=$(/usr/bin/time -v "$cli" compile "$project" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }')
    cat_rss=$(/usr/bin/time -v cat "${documents[@]}" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }')
    echo "peak RSS:        compile ${rss} kB, cat ${cat_rss} kB (target <= 10240 kB)"
else
    echo "peak RSS:        not measured: GNU time is missing (install the Debian package \"time\")"
fi
