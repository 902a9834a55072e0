#!/usr/bin/env bash
# Installs what is missing, builds, compiles the example project with the
# command line, dumps its images, and starts the program with its workspace
# beside the built executable.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

bin=build/default/src
projects="$bin/PROJECTS"
mkdir -p "$projects"
for example in examples/*/; do
    name=$(basename "$example")
    if [[ ! -e "$projects/$name" ]]; then
        cp -r "$example" "$projects/$name"
        mkdir -p "$projects/$name/bin"
    fi
done

"$bin/velmira-cli" compile "$projects/Line1"
"$bin/velmira-cli" dump "$projects/Line1/bin/bank1.bin"
"$bin/velmira-cli" dump "$projects/Line1/bin/bank2.bin"

if [[ -x "$bin/velmira" ]]; then
    if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
        exec "$bin/velmira"
    else
        echo "No display: start the program with  xvfb-run $bin/velmira  or on a desktop session."
    fi
fi
