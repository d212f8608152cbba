#!/usr/bin/env bash
# Builds the web viewer and runs its tests in headless Chromium against the
# native headless runner (which scripts/setup.sh builds in build/).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/web.sh" --build
cd "$root/web"
exec node --test tests/
