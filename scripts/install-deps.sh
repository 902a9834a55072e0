#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need;
# with --fuzz also clang and its fuzzing runtime (only the fuzz preset uses them),
# with --xvfb the virtual X display (scripts/screenshots.sh, bench/startup.sh),
# with --format clang-format (the layout check in CI).
# Only missing packages are installed; runs apt-get through sudo when not root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev
    libexpat1-dev libpugixml-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core fonts-dejavu-extra
    time
    ccache             # build only: every preset compiles through it
    file               # cpack inspects the programs with it
    python3-canmatrix  # tests only: an independent DBC reader to compare with
    libxml2-utils      # tests only: xmllint checks the PLCopen export against its schema
    poppler-utils      # tests only: pdftotext reads the commissioning report back
)

for argument in "$@"; do
    case "$argument" in
    --fuzz) packages+=(clang-16 libclang-rt-16-dev) ;;
    --xvfb) packages+=(xvfb xauth) ;;
    --format) packages+=(clang-format) ;;
    *)
        echo "usage: $0 [--fuzz] [--xvfb] [--format]" >&2
        exit 2
        ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
