#!/usr/bin/env bash
# Packaging smoke check: builds the Debian package from an already built tree
# (default build/ci) and checks its contents and control fields. Installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/ci}
out=$build/package-check
rm -rf "$out"
if ! log=$(cd "$build" && cpack -G DEB -B "$PWD/package-check" 2>&1); then
    echo "$log" >&2
    exit 1
fi
deb=$(ls "$out"/velmira_*_*.deb)

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
depends=$(dpkg-deb -f "$deb" Depends)
failed=0
expect() { # what, found
    if [[ $2 != yes ]]; then
        echo "check-package: $deb lacks $1" >&2
        failed=1
    fi
}
has_file() { grep -qx "./$1" <<<"$contents" && echo yes || echo no; }

for file in usr/bin/velmira usr/bin/velmira-cli \
    usr/share/applications/velmira.desktop \
    usr/share/icons/hicolor/scalable/apps/velmira.svg \
    usr/share/icons/hicolor/256x256/apps/velmira.png \
    usr/share/man/man1/velmira.1.gz usr/share/man/man1/velmira-cli.1.gz \
    usr/share/doc/velmira/copyright \
    usr/share/velmira/examples/Line1/pargen.xml \
    usr/share/velmira/examples/Machine1/signals.dbc usr/share/velmira/examples/Machine1/bin/bank2.bin; do
    expect "$file" "$(has_file "$file")"
done
for package in fonts-dejavu-extra libqt6widgets6 libc6; do
    expect "the dependency $package" "$(grep -qw "$package" <<<"$depends" && echo yes || echo no)"
done

# Every subcommand of velmira-cli has its section in the man page.
page=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/velmira-cli.1.gz | gzip -dc)
for command in $("$build/src/velmira-cli" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p'); do
    expect "the man page section of $command" "$(grep -q "^\.BI $command " <<<"$page" && echo yes || echo no)"
done

if ((failed)); then
    exit 1
fi
echo "check-package: $deb ($(dpkg-deb -f "$deb" Installed-Size) KiB installed) holds what it should"
