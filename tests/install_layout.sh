#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that everything lands where a desktop looks
# for it, that the desktop entries are valid and that the installed probe finds its demo bay.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
for f in bin/diskvigil bin/diskvigil-probe \
         share/applications/diskvigil.desktop etc/xdg/autostart/diskvigil.desktop \
         share/icons/hicolor/48x48/apps/diskvigil.png share/icons/hicolor/256x256/apps/diskvigil.png \
         share/diskvigil/demo-bay.json share/doc/diskvigil/diskvigil.cfg.example \
         lib/systemd/system/diskvigil-probe.service lib/systemd/system/diskvigil-probe.timer \
         share/doc/diskvigil/diskvigil.rules.yml share/doc/diskvigil/monitoring.md \
         share/doc/diskvigil/README.md share/doc/diskvigil/probe.md \
         share/man/man1/diskvigil.1 share/man/man1/diskvigil-probe.1 share/man/man8/diskvigil-ata.8 \
         share/metainfo/io.github.diskvigil.Diskvigil.metainfo.xml; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; fail=1; }
done
desktop-file-validate "$prefix/share/applications/diskvigil.desktop" \
  "$prefix/etc/xdg/autostart/diskvigil.desktop" || fail=1
"$prefix/bin/diskvigil-probe" --simulate "$prefix/share/diskvigil/demo-bay.json" \
  --state-dir "$prefix/state" >/dev/null || { echo "installed probe failed on the demo bay"; fail=1; }
exit $fail
