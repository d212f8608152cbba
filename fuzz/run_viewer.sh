#!/usr/bin/env bash
# The viewer as a whole under the sanitizers: each run mutates one of the
# issues (byte flips, a declared length, position or count set to an edge
# value, a cut), then tours every state headless. A run must end within its
# time bound with one of the viewer's own statuses and no sanitizer report;
# otherwise the run's input is printed as hex and the script fails.
set -euo pipefail

usage() {
  cat <<'TEXT'
usage: fuzz/run_viewer.sh --build=DIR [--seconds=N] [--jobs=N] [--timeout=N] [--first-seed=N]

Runs the sanitized viewer of DIR (a build with QUIRVAN_SANITIZE or QUIRVAN_FUZZ)
on mutations of fuzz/issues/*.dat for N seconds (default 60), N runs at a time
(default 2), each bounded by --timeout seconds (default 20). The issues
themselves run first, unmutated. Seeds count up from --first-seed (default 1),
so the same seed always gives the same input.
TEXT
}

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="" seconds=60 jobs=2 bound=20 seed=1
for arg in "$@"; do
  case "$arg" in
    --build=*) build="${arg#*=}" ;;
    --seconds=*) seconds="${arg#*=}" ;;
    --jobs=*) jobs="${arg#*=}" ;;
    --timeout=*) bound="${arg#*=}" ;;
    --first-seed=*) seed="${arg#*=}" ;;
    --help | -h) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
[[ -n "$build" ]] || { usage >&2; exit 2; }
build="$(cd "$build" && pwd)"
viewer="$build/app/quirvan"
mutate="$build/fuzz/quirvan_mutate_issue"
for program in "$viewer" "$mutate"; do
  [[ -x "$program" ]] || { echo "run_viewer: $program is missing; build it first" >&2; exit 2; }
done

# The viewer's own statuses, and 2 for a command line the platform refuses.
allowed=" 0 1 2 3 8 10 30 45 "
# A sanitizer report ends the run with 86, a status the viewer never uses.
export ASAN_OPTIONS="detect_leaks=1:exitcode=86:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:exitcode=86"
export LSAN_OPTIONS="exitcode=86:suppressions=$here/lsan.supp:print_suppressions=0"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Every issue runs once as it is, then mutated.
mapfile -t issues < <(ls "$here"/issues/*.dat)
bases=("${issues[@]}")
switches=("" "B" "M D" "B D M")

# One run in its own folder: prints nothing and succeeds, or tells why not.
run_one() {
  local base="$1" n="$2" dir="$work/run$3"
  mkdir -p "$dir"
  local what="unmutated"
  if [[ "$n" -gt 0 ]]; then
    if ! what="$("$mutate" "$base" "$dir/QUIRVAN1.DAT" "$n" 2>&1)"; then
      echo "run_viewer: FAILED: cannot mutate $base: $what" >"$dir/failure.txt"
      return 1
    fi
  else
    cp "$base" "$dir/QUIRVAN1.DAT"
  fi
  local status=0
  # shellcheck disable=SC2086  # the switches are separate words
  (cd "$dir" && timeout -k 5 "$bound" "$viewer" --headless --script="$here/tour.txt" \
    ${switches[$((n % 4))]} >stdout.txt 2>stderr.txt) || status=$?
  local fault=""
  if [[ "$status" -eq 124 || "$status" -eq 137 ]]; then
    fault="no end within $bound s"
  elif grep -q -e 'Sanitizer' -e 'runtime error' "$dir/stderr.txt"; then
    fault="a sanitizer report (status $status)"
  elif [[ "$allowed" != *" $status "* ]]; then
    fault="status $status, not one of the viewer's"
  fi
  if [[ -n "$fault" ]]; then
    {
      echo "run_viewer: FAILED: $(basename "$base"), seed $n ($what), switches '${switches[$((n % 4))]}': $fault"
      head -c 20000 "$dir/stderr.txt"
      echo "run_viewer: the input, as hex:"
      od -An -tx1 -v "$dir/QUIRVAN1.DAT"
    } >"$dir/failure.txt"
    return 1
  fi
  rm -rf "$dir"
}

start=$SECONDS
runs=0
pids=()
failed=0
launch() {
  run_one "$@" &
  pids+=($!)
  if ((${#pids[@]} >= jobs)); then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
}
for base in "${issues[@]}"; do
  launch "$base" 0 "$runs"
  runs=$((runs + 1))
done
while ((failed == 0 && SECONDS - start < seconds)); do
  launch "${bases[$((seed % ${#bases[@]}))]}" "$seed" "$runs"
  seed=$((seed + 1))
  runs=$((runs + 1))
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
if ((failed)); then
  cat "$work"/run*/failure.txt
  exit 1
fi
echo "run_viewer: $runs runs in $((SECONDS - start)) s, every one ended with a viewer status"
