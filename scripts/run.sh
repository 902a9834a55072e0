#!/usr/bin/env bash
# Installs what is missing, builds the two programs (no tests, no benchmarks),
# compiles the example project with the command line, and starts the program
# with its workspace beside the built executable and the example project open.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target velmira velmira-cli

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

# First run: the program restores the example project when it starts.
settings="$bin/Velmira_R2OruzoDuzIZ.ini"
if [[ ! -e "$settings" ]]; then
    printf '[lastproj]\nprojectname=/Line1\n' >"$settings"
fi

"$bin/velmira-cli" compile "$projects/Line1"
"$bin/velmira-cli" dump "$projects/Line1/bin/bank1.bin"
"$bin/velmira-cli" dump "$projects/Line1/bin/bank2.bin"

if [[ -x "$bin/velmira" ]]; then
    if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
        exec "$bin/velmira"
    else
        echo "No display: start the program on a desktop session, or with  xvfb-run $bin/velmira  (bash scripts/install-deps.sh --xvfb installs xvfb-run)."
    fi
fi
