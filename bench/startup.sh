#!/usr/bin/env bash
# Times the cold start of velmira up to its main window's first paint against a bare Qt Widgets window of
# the same size (bench/startup/bare_window.cpp), offscreen and then inside one Xvfb session, and measures
# the peak memory of each. velmira is timed as bench/velmira_first_paint: the program as shipped, quitting
# after its first paint.
#
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
# Target: velmira within 1.2x the bare window's time offscreen.
# Each run starts a fresh process in a fresh folder (velmira lays out MASTER/, PROJECTS/ and its settings
# file beside its executable, so every run gets a new link to the binary there); the two programs alternate
# and swap order every run, and one untimed warm-up run of each comes first. Peak RSS needs GNU time
# (/usr/bin/time, Debian package "time"); Xvfb needs xvfb-run (Debian package "xvfb").
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
inside_xvfb=false
if [[ ${1:-} == --inside-xvfb ]]; then # the second half: this script run again by xvfb-run
    inside_xvfb=true
    shift
fi
build=$(cd "${1:-$here/../build/Default}" && pwd)
runs=${2:-20}
velmira=$build/bench/velmira_first_paint
bare=$build/bench/bare_window
gnu_time=/usr/bin/time

for program in "$velmira" "$bare"; do
    if [[ ! -x $program ]]; then
        echo "startup.sh: no $program (give a GUI build folder with the benchmarks as the first argument)" >&2
        exit 2
    fi
done
if [[ ! -x $gnu_time ]]; then
    echo "startup.sh: GNU time is missing (apt-get install time)" >&2
    exit 2
fi

# Runs one program once on the platform in $platform; appends "wall_microseconds peak_kilobytes cpu_seconds"
# to $work/$name.
run_once() {
    local name=$1 program=$2 folder start end
    folder=$(mktemp -d "$work/run.XXXXXX")
    # A hard link keeps the executable's folder fresh without copying it; copy across file systems.
    ln "$program" "$folder/$name" 2>/dev/null || cp "$program" "$folder/$name"
    start=$EPOCHREALTIME
    if ! (cd "$folder" && QT_QPA_PLATFORM=$platform XDG_RUNTIME_DIR=$runtime \
            "$gnu_time" -f '%M %U %S' -o "$folder/usage" timeout 60 "./$name" >"$folder/log" 2>&1); then
        echo "startup.sh: $name failed on $platform:" >&2
        cat "$folder/log" >&2
        exit 1
    fi
    end=$EPOCHREALTIME
    read -r kilobytes user system < <(tail -n 1 "$folder/usage")
    echo "$((${end/./} - ${start/./})) $kilobytes $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" \
        >>"$work/$name"
    rm -rf "$folder"
}

# Median of one column of a file of numbers; mean() likewise.
median() {
    cut -d ' ' -f "$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

mean() {
    awk -v c="$2" '{ sum += $c } END { print sum / NR }' "$1"
}

# Measures both programs on one platform and prints
# "platform velmira_us bare_us velmira_kb bare_kb velmira_cpu_s bare_cpu_s".
measure() {
    platform=$1
    work=$(mktemp -d)
    runtime=$work/runtime
    mkdir -m 700 "$runtime"
    run_once warmup_velmira "$velmira"
    run_once warmup_bare "$bare"
    local i
    for ((i = 0; i < runs; i++)); do
        if ((i % 2 == 0)); then
            run_once velmira "$velmira"
            run_once bare "$bare"
        else
            run_once bare "$bare"
            run_once velmira "$velmira"
        fi
    done
    echo "$platform $(median "$work/velmira" 1) $(median "$work/bare" 1) $(median "$work/velmira" 2) $(median "$work/bare" 2) \
$(mean "$work/velmira" 3) $(mean "$work/bare" 3)"
    rm -rf "$work"
}

if $inside_xvfb; then
    measure xcb
    exit 0
fi

results=$(measure offscreen)
if command -v xvfb-run >/dev/null; then
    results+=$'\n'$(xvfb-run -a -s "-screen 0 1280x1024x24" "$here/startup.sh" --inside-xvfb "$build" "$runs")
else
    echo "startup.sh: xvfb-run is missing; measured offscreen only" >&2
fi

# Wall time and peak RSS are medians; CPU time (user + system, 10 ms ticks) is the mean, which is steadier
# than the wall time when other work shares the machine.
echo "Start-up to the first paint and exit, $runs alternating runs each (wall, RSS: median; CPU: mean)"
printf '%-10s %10s %10s %6s %11s %11s %6s %11s %11s\n' platform velmira_ms bare_ms ratio \
    velmira_cpu bare_cpu ratio velmira_rss bare_rss
while read -r platform velmira_us bare_us velmira_kb bare_kb velmira_cpu bare_cpu; do
    awk -v p="$platform" -v v="$velmira_us" -v b="$bare_us" -v vk="$velmira_kb" -v bk="$bare_kb" \
        -v vc="$velmira_cpu" -v bc="$bare_cpu" 'BEGIN {
        printf "%-10s %10.1f %10.1f %5.2fx %8.1f ms %8.1f ms %5.2fx %8.1f MB %8.1f MB\n", p, v / 1000, b / 1000,
            v / b, vc * 1000, bc * 1000, (bc > 0 ? vc / bc : 0), vk / 1024, bk / 1024 }'
done <<<"$results"
