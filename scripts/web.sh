#!/usr/bin/env bash
# Builds the web viewer in build-web/site/ (the page, quirvan.wasm, the
# SoundFont and the sample issue) and serves it on http://127.0.0.1:PORT/.
#   scripts/web.sh            build and serve (PORT: QUIRVAN_WEB_PORT, default 8015)
#   scripts/web.sh --build    build only
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
web_build="${QUIRVAN_WEB_BUILD_DIR:-$root/build-web}"
native_build="${QUIRVAN_BUILD_DIR:-$root/build}"
port="${QUIRVAN_WEB_PORT:-8015}"
serve=1
case "${1:-}" in
  --build) serve=0 ;;
  "") ;;
  -h | --help)
    sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
  *)
    echo "web.sh: unknown argument $1 (see --help)" >&2
    exit 2
    ;;
esac

"$root/scripts/web-setup.sh"
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The sample issue is made by the native quirvan-issue tool; the page's tests
# compare with the native viewer's headless runner.
"$root/scripts/setup.sh" sample_issue quirvan

emcmake cmake -S "$root" -B "$web_build" -DCMAKE_BUILD_TYPE=Release -DQUIRVAN_WERROR=ON \
  -DQUIRVAN_WEB_ISSUE="$native_build/sample/QUIRVAN1.DAT" >/dev/null
cmake --build "$web_build" -j"$(nproc)"

site="$web_build/site"
echo "web.sh: built $site ($(du -sh "$site" | cut -f1))" >&2
if ((serve)); then
  echo "web.sh: serving on http://127.0.0.1:$port/ (Ctrl-C stops)" >&2
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
fi
