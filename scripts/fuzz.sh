#!/usr/bin/env bash
# The hardening run of CI: the whole suite built with clang under AddressSanitizer,
# UBSan and LeakSanitizer, every fuzz target for a short fixed time from its
# seed corpus, and the process-level run of the sanitized viewer. A crash, a
# sanitizer report, a leak, a timeout or an input over the memory limit fails
# it, with the input printed as hex.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     default 45; QUIRVAN_FUZZ_JOBS (default 2)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUIRVAN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-45}"
jobs="${QUIRVAN_FUZZ_JOBS:-2}"
targets=(issue_file xmi midi text title sound display)

# -O1 with line tables only: stack traces keep their lines, and the second
# build of the tree costs far less on a 2-core machine. Assertions stay on.
CXXFLAGS="-O1 -gline-tables-only" QUIRVAN_BUILD_DIR="$build" \
  QUIRVAN_CMAKE_ARGS="-DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=None -DQUIRVAN_FUZZ=ON -DQUIRVAN_BUILD_BENCH=OFF" \
  "$root/scripts/setup.sh"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
echo "fuzz: the suite under the sanitizers" >&2
# All but the frame pacing of a real window: it counts frames against the wall
# clock under Xvfb, and a sanitized viewer on a loaded 2-core machine measures
# the sanitizers instead (so does a window's recording, which drops no frame
# only on a machine that keeps up); and the runs under address-space limits,
# which the sanitizers' shadow memory alone exceeds. The ordinary run holds them.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" \
  -E '^(WindowPresent\.|WindowRecording\.|MemorySweep/)'


# A unit slower than this fails the run as a hang would: a loop with no time
# in it once took 4.5 s an XMI here. The slowest units seen take under a
# second, but for issue_file (each input checked, extracted and built back
# whole) 1.5 s; a 2-core machine takes about twice as long.
unit_timeout() {
  case "$1" in
    issue_file) echo 10 ;;
    *) echo 3 ;;
  esac
}

hex() {
  echo "fuzz: the input, $(wc -c <"$1") bytes, as hex:"
  od -An -tx1 -v "$1"
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for target in "${targets[@]}"; do
  echo "fuzz: $target for $seconds s" >&2
  dict=()
  [[ -f "$root/fuzz/$target.dict" ]] && dict=("-dict=$root/fuzz/$target.dict")
  mkdir -p "$scratch/$target/new"
  status=0
  # New inputs go to a scratch folder; the seeds in the repository stay as they are.
  (cd "$scratch/$target" &&
    timeout -k 10 $((seconds + 120)) "$build/fuzz/fuzz_$target" -max_total_time="$seconds" \
      -timeout="$(unit_timeout "$target")" -report_slow_units=2 \
      -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 \
      "${dict[@]}" -artifact_prefix="$scratch/$target/" new "$root/fuzz/corpus/$target" \
      >log.txt 2>&1) || status=$?
  grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|#[0-9]+ +DONE)' \
    "$scratch/$target/log.txt" >&2 || true
  if ((status != 0)); then
    tail -n 80 "$scratch/$target/log.txt"
    echo "fuzz: $target FAILED (status $status)"
    for artifact in "$scratch/$target"/{crash,leak,timeout,oom,slow-unit}-*; do
      [[ -f "$artifact" ]] && hex "$artifact"
    done
    exit 1
  fi
done

echo "fuzz: the viewer as a whole" >&2
"$root/fuzz/run_viewer.sh" --build="$build" --seconds="$seconds" --jobs="$jobs"
