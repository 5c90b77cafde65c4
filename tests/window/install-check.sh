#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs: the two programs, the
# help page, a valid .desktop entry and the icon in the theme's sizes.
#   install-check.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for file in bin/clipvane bin/clipvane-cli share/clipvane/help/index.html share/applications/clipvane.desktop \
    share/icons/hicolor/scalable/apps/clipvane.svg share/icons/hicolor/48x48/apps/clipvane.png \
    share/icons/hicolor/256x256/apps/clipvane.png; do
  [ -s "$prefix/$file" ] || { echo "missing: $file"; exit 1; }
done
[ -x "$prefix/bin/clipvane" ] && [ -x "$prefix/bin/clipvane-cli" ]
desktop-file-validate "$prefix/share/applications/clipvane.desktop"
grep -qx 'Exec=clipvane %F' "$prefix/share/applications/clipvane.desktop"
echo "installed and valid"
