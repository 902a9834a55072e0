#!/usr/bin/env bash
# Times the cold start of velmira up to its main window's first frame against two baselines of the same
# window size (bench/startup/bare_window.cpp): a bare Qt Widgets window, and the same window with one label,
# whose start includes the font system's as every window with text does. Offscreen, then inside one Xvfb
# session; with the peak memory of each. velmira is timed as bench/velmira_first_paint: the program as
# shipped, quitting after its first paint.
#
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
# Target: velmira's first frame within 1.2x the bare window's offscreen. Each program prints the wall clock
# once its first paint is flushed (bench/startup/ExitAfterFirstPaint.h); the time to the exit, which adds
# the teardown and velmira's settings write at close, is shown too.
# Each run starts a fresh process in a fresh folder (velmira lays out MASTER/, PROJECTS/ and its settings
# file beside its executable, so every run gets a new link to the binary there); the programs take turns,
# in an order that rotates every run, after one untimed warm-up run of each. Peak RSS needs GNU time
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

# The three programs: name, executable, arguments.
names=(velmira bare label)
declare -A executable=([velmira]=$velmira [bare]=$bare [label]=$bare)
declare -A arguments=([velmira]="" [bare]="" [label]="--one-label")

# Runs one program once on the platform in $platform; appends
# "first_frame_us exit_us peak_kilobytes cpu_seconds" to $work/$name.
run_once() {
    local name=$1 file=$2 folder start end frame
    folder=$(mktemp -d "$work/run.XXXXXX")
    # A hard link keeps the executable's folder fresh without copying it; copy across file systems.
    ln "${executable[$name]}" "$folder/program" 2>/dev/null || cp "${executable[$name]}" "$folder/program"
    start=$EPOCHREALTIME
    # shellcheck disable=SC2086 # the arguments are one word or none
    if ! (cd "$folder" && QT_QPA_PLATFORM=$platform XDG_RUNTIME_DIR=$runtime \
            "$gnu_time" -f '%M %U %S' -o "$folder/usage" timeout 60 ./program ${arguments[$name]} \
            >"$folder/log" 2>&1); then
        echo "startup.sh: $name failed on $platform:" >&2
        cat "$folder/log" >&2
        exit 1
    fi
    end=$EPOCHREALTIME
    frame=$(awk '$1 == "first-frame-us" { print $2 }' "$folder/log")
    if [[ -z $frame ]]; then
        echo "startup.sh: $name did not report its first frame on $platform" >&2
        exit 1
    fi
    read -r kilobytes user system < <(tail -n 1 "$folder/usage")
    echo "$((frame - ${start/./})) $((${end/./} - ${start/./})) $kilobytes \
$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" >>"$work/$file"
    rm -rf "$folder"
}

# Median of one column of a file of numbers; mean() likewise.
median() {
    cut -d ' ' -f "$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

mean() {
    awk -v c="$2" '{ sum += $c } END { print sum / NR }' "$1"
}

# Measures the programs on one platform and prints one line per program:
# "platform name frame_us exit_us peak_kb cpu_s".
measure() {
    platform=$1
    work=$(mktemp -d)
    runtime=$work/runtime
    mkdir -m 700 "$runtime"
    local i k name
    for name in "${names[@]}"; do
        run_once "$name" "warmup_$name"
    done
    for ((i = 0; i < runs; i++)); do
        for ((k = 0; k < ${#names[@]}; k++)); do
            name=${names[$(((i + k) % ${#names[@]}))]}
            run_once "$name" "$name"
        done
    done
    for name in "${names[@]}"; do
        echo "$platform $name $(median "$work/$name" 1) $(median "$work/$name" 2) $(median "$work/$name" 3) \
$(mean "$work/$name" 4)"
    done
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

# Wall times and peak RSS are medians; CPU time (user + system to the exit, 10 ms ticks) is the mean, which
# is steadier than the wall time when other work shares the machine. The ratios are velmira's over the bare
# window's (x bare) and over the window with one label (x label).
echo "Start-up to the first frame and to the exit, $runs runs each (wall, RSS: median; CPU: mean)"
printf '%-10s %-8s %9s %7s %7s %9s %7s %8s %7s %8s\n' platform program frame_ms x_bare x_label exit_ms x_bare \
    cpu_ms x_bare rss_MB
awk '{ frame[$1 " " $2] = $3; leave[$1 " " $2] = $4; rss[$1 " " $2] = $5; cpu[$1 " " $2] = $6; order[NR] = $1 " " $2 }
    END {
        for (n = 1; n <= NR; n++) {
            key = order[n]; split(key, part, " "); bare = part[1] " bare"; label = part[1] " label"
            printf "%-10s %-8s %9.1f %6.2fx %6.2fx %9.1f %6.2fx %8.1f %6.2fx %8.1f\n", part[1], part[2],
                frame[key] / 1000, frame[key] / frame[bare], frame[key] / frame[label], leave[key] / 1000,
                leave[key] / leave[bare], cpu[key] * 1000, (cpu[bare] > 0 ? cpu[key] / cpu[bare] : 0),
                rss[key] / 1024
        }
    }' <<<"$results"
