#!/usr/bin/env bash
# Sets up and builds what it runs (the viewer and the sample issue, no tests
# or benchmarks), then shows the sample issue in a window. Extra arguments go to quirvan, for example:
#   scripts/run.sh B   or   scripts/run.sh --scale=2
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUIRVAN_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh" quirvan sample_issue

issue_dir="$build/sample"

# A --file among the extra arguments comes later and wins.
exec "$build/app/quirvan" --file="$issue_dir/QUIRVAN1.DAT" "$@"
