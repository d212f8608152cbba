#!/usr/bin/env bash
# Sets up and builds, then shows the sample issue in a window (a small
# demonstration issue while the sample cannot be built). Extra arguments go to
# quirvan, for example: scripts/run.sh B   or   scripts/run.sh --scale=2
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

issue_dir="$root/build/sample"
if [[ ! -f "$issue_dir/QUIRVAN1.DAT" ]]; then
  issue_dir="$root/build/demo"
  mkdir -p "$issue_dir"
  "$root/build/app/quirvan-demo-issue" "$issue_dir/QUIRVAN1.DAT"
fi

# The viewer looks for its issue in the current directory, as it did on DOS.
cd "$issue_dir"
exec "$root/build/app/quirvan" "$@"
