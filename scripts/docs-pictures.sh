#!/usr/bin/env bash
# Makes the pictures of the docs again from the sample issue, with the viewer
# itself, headless: docs/title-in-16-colours.png is the title as the 16-colour
# mode (switch B) shows it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUIRVAN_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'key s\nticks 60\nshot %s\n' "$work/title16.png" >"$work/script"
"$build/app/quirvan" B --headless --script="$work/script" \
  --file="$build/sample/QUIRVAN1.DAT" >/dev/null
cp "$work/title16.png" "$root/docs/title-in-16-colours.png"
echo "wrote docs/title-in-16-colours.png"
