#!/usr/bin/env bash
# The web viewer's figures beside a DOS emulator page: installs nasm (Debian)
# and js-dos (npm, as bench/web/package-lock.json pins it), assembles
# PALETA.COM, serves it in js-dos beside the viewer's page and runs
# bench/web/measure.mjs (build the page first: scripts/web.sh --build).
#   bench/web/measure.sh [--site=DIR] [--baseline=DIR] [--loads=N] [--seconds=S]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/bench/web"
case "${1:-}" in
  -h | --help)
    sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac

# shellcheck source=scripts/debian-packages.sh
source "$root/scripts/debian-packages.sh"
install_missing_packages web-bench nasm
if [[ ! -d $here/node_modules/js-dos ]] || [[ $here/package-lock.json -nt $here/node_modules ]]; then
  (cd "$here" && npm ci --no-audit --no-fund --ignore-scripts)
fi

dos="$(mktemp -d)"
trap 'rm -rf "$dos"' EXIT
nasm -f bin -o "$dos/PALETA.COM" "$here/paleta.asm"
cp "$here/dos.html" "$here/floor.html" "$here/floor-webgl.html" "$dos/"
cp -r "$here/node_modules/js-dos/dist" "$dos/js-dos"
node "$here/measure.mjs" --dos="$dos" "$@"
