#!/usr/bin/env bash
# Renews the README's pictures in docs/: builds the small program that shows
# the windows with the example project, and runs it on a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --xvfb
cmake --preset default >/dev/null
cmake --build --preset default --target screenshots
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x1024x24" build/default/tests/screenshots docs
