#!/usr/bin/env bash
# Long fuzzing runs: every target in turn or in parallel, for hours, over a
# corpus kept between runs in build/fuzz/long/<target>/corpus (seeded from
# tests/fuzz/corpus). Crashes land in build/fuzz/long/<target>/artifacts; make
# each one a file under tests/data/fuzz-regressions/<target>/ with its fix.
#
#   tests/fuzz/run-long.sh [-j JOBS] [-t SECONDS_PER_TARGET] [TARGET...]
#
# JOBS fuzzing processes run at once (default 1; the machine is shared).
# Without targets, every fuzz_* target of the build runs.
set -euo pipefail
cd "$(dirname "$0")/../.."

jobs=1
seconds=3600
while getopts "j:t:" option; do
    case "$option" in
        j) jobs="$OPTARG" ;;
        t) seconds="$OPTARG" ;;
        *) echo "usage: $0 [-j JOBS] [-t SECONDS_PER_TARGET] [TARGET...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

build=build/fuzz
if [[ ! -d $build ]]; then
    cmake --preset fuzz
fi
cmake --build "$build" --target fuzz_targets

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for binary in "$build"/tests/fuzz/fuzz_*; do
        [[ -x $binary && -f $binary ]] && targets+=("$(basename "$binary")")
    done
fi

summary="$build/long/summary.txt"
mkdir -p "$build/long"
: > "$summary"
status=0
for target in "${targets[@]}"; do
    work="$build/long/$target"
    mkdir -p "$work/corpus" "$work/artifacts"
    echo "== $target: $jobs job(s), $seconds s"
    # -fork keeps fuzzing after a crash and spreads the work over the jobs.
    if ! "$build/tests/fuzz/$target" -fork="$jobs" -ignore_crashes=1 -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -dict=tests/fuzz/velmira.dict -artifact_prefix="$work/artifacts/" \
        "$work/corpus" "tests/fuzz/corpus/$target" > "$work/log.txt" 2>&1; then
        status=1
    fi
    runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+|#[0-9]+: cov' "$work/log.txt" | tail -1 | grep -Eo '[0-9]+' | head -1)
    crashes=$(find "$work/artifacts" -type f | wc -l)
    echo "$target: ${runs:-?} runs in $seconds s, $crashes crash file(s)" | tee -a "$summary"
    [[ $crashes -eq 0 ]] || status=1
done
exit "$status"
