#!/usr/bin/env bash
# Installs the build into a fresh prefix, checks the launcher entry and the user unit with the
# desktop's own validators, renders a storm with the installed binary from its installed
# resources, then uninstalls and expects the prefix empty. Usage: install-test.sh BUILD SOURCE
set -euo pipefail
build="$1"
source="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
mkdir "$prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

entry="$prefix/share/applications/nimbrel.desktop"
unit="$prefix/share/systemd/user/nimbrel.service"
for file in "$prefix/bin/nimbrel" "$entry" "$unit" "$prefix/share/icons/hicolor/scalable/apps/nimbrel.svg" \
  "$prefix/share/nimbrel/page/index.html" "$prefix/share/nimbrel/resources/art/thunder.svg"; do
  [ -e "$file" ] || fail "not installed: $file"
done

desktop-file-validate "$entry" || fail "desktop-file-validate rejected the entry"
grep -qx "Exec=$prefix/bin/nimbrel run --open" "$entry" || fail "the entry does not open the page: $(grep ^Exec "$entry")"
grep -qx "Categories=AudioVideo;Audio;Player;" "$entry" || fail "categories"
grep -qx "Icon=nimbrel" "$entry" || fail "icon"

# A user manager needs a runtime folder; a private one keeps the check away from the session.
runtime="$scratch/runtime"
mkdir -m 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" systemd-analyze verify --user "$unit" || fail "systemd-analyze rejected the unit"
grep -qx "ExecStart=$prefix/bin/nimbrel run" "$unit" || fail "ExecStart: $(grep ^ExecStart "$unit")"
grep -qx "WantedBy=default.target" "$unit" || fail "WantedBy"

# The installed binary finds its resources relative to itself (nothing under bin/../resources
# there, and no system install to fall back on).
[ ! -e "$prefix/resources" ] || fail "resources in the build-tree place"
out="$scratch/heavy.wav"
log="$scratch/render.log"
SDL_AUDIODRIVER=dummy "$prefix/bin/nimbrel" render --storm heavy --duration 2s -o "$out" >"$log" 2>&1 \
  || { cat "$log" >&2; fail "the installed binary did not render"; }
[ -s "$out" ] || fail "empty render"
if grep -q "resource directory not found" "$log"; then fail "resources not found: $(cat "$log")"; fi

"$source/scripts/uninstall" "$build" >/dev/null
left="$(find "$prefix" -mindepth 1)"
[ -z "$left" ] || fail "left after uninstall: $left"
echo "install test passed"
