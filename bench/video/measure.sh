#!/usr/bin/env bash
# What a video costs. Headless: the sample's minute-long tour (sample/tour.txt)
# written as each kind of video on one core (taskset -c CORE), beside the same
# run writing only its WAV: the wall and CPU time of each, how many times
# faster than the tour plays, peak RSS and the file's size; best of RUNS. In a window under
# Xvfb (1920 x 1080, no GPU): the menu idling while Shift+F12 records, beside
# the same without, CPU of one core over SECONDS, peak RSS, threads, and the
# frames the recording dropped.
#
#   bench/video/measure.sh [--viewer=EXE] [--issue=FILE] [--core=N] [--runs=N]
#                          [--seconds=S] [--no-window]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
viewer="$root/build/app/quirvan"
issue="$root/build/sample/QUIRVAN1.DAT"
tour="$root/sample/tour.txt"
core=0
runs=3
seconds=8
window=1

usage() { sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; }
for arg in "$@"; do
  case "$arg" in
    --viewer=*) viewer="${arg#*=}" ;;
    --issue=*) issue="${arg#*=}" ;;
    --core=*) core="${arg#*=}" ;;
    --runs=*) runs="${arg#*=}" ;;
    --seconds=*) seconds="${arg#*=}" ;;
    --no-window) window=0 ;;
    --help | -h) usage; exit 0 ;;
    *) echo "measure.sh: unknown argument $arg (see --help)" >&2; exit 2 ;;
  esac
done
tools=(taskset /usr/bin/time)
((window)) && tools+=(Xvfb xdotool)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "measure.sh: needs $tool" >&2; exit 2; }
done
[[ -x "$viewer" ]] || { echo "measure.sh: no viewer at $viewer" >&2; exit 2; }
[[ -f "$issue" ]] || { echo "measure.sh: no issue at $issue" >&2; exit 2; }
viewer="$(cd "$(dirname "$viewer")" && pwd)/$(basename "$viewer")"
issue="$(cd "$(dirname "$issue")" && pwd)/$(basename "$issue")"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"

# One headless run on the core: "wall_s cpu_s max_rss_kib".
timed_run() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" taskset -c "$core" \
    "$viewer" --headless --script="$tour" --file="$issue" "$@" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time"
}

# The tour's length, from its WAV: 16-bit stereo at 44,100 Hz after a 44-byte header.
timed_run --audio-out=tour.wav >/dev/null
length=$(awk -v b="$(stat -c %s tour.wav)" 'BEGIN { printf "%.1f", (b - 44) / 4 / 44100 }')

# CPU time is what the run cost its core; on a shared machine the wall clock
# also holds whatever else ran there.
echo "Headless: sample/tour.txt, $length s, on core $core, best of $runs by CPU time"
printf '| %-22s | %8s | %8s | %11s | %9s | %9s |\n' output wall CPU "x real time" "peak RSS" size
printf '|%s|%s|%s|%s|%s|%s|\n' ------------------------ ---------- ---------- ------------- \
  ----------- -----------
for output in "--audio-out=tour.wav" "--video=tour.mkv" "--video=tour.mp4" "--video=tour.webm"; do
  best_wall="" best=""
  rss=""
  for _ in $(seq "$runs"); do
    read -r w c m < <(timed_run "$output")
    if [[ -z "$best" ]] || awk -v a="$c" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best_wall=$w
      best=$c
      rss=$m
    fi
  done
  file="${output#*=}"
  awk -v o="$output" -v w="$best_wall" -v t="$best" -v l="$length" -v m="$rss" \
    -v s="$(stat -c %s "$file")" \
    'BEGIN { printf "| %-22s | %6.2f s | %6.2f s | %9.1f x | %5.0f MiB | %6.1f MB |\n",
             o, w, t, l / t, m / 1024, s / 1e6 }'
done

((window)) || exit 0

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy
cp "$issue" QUIRVAN1.DAT
printf S >yes
mkdir -p config videos
printf 'XDG_VIDEOS_DIR="%s"\n' "$work/videos" >config/user-dirs.dirs

hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }

# The menu idling, recording with RECORDING (mp4, mkv, webm) or not (none):
# "cpu% rss_mib threads dropped".
window_figures() {
  local recording="$1"
  "$viewer" --console=terminal --scale=1 --recording="${recording/none/mp4}" <yes \
    >/dev/null 2>"$work/err" &
  local pid=$! id=""
  for _ in $(seq 400); do
    id=$(xdotool search --onlyvisible --name '^QUIRVAN$' 2>/dev/null | head -n 1 || true)
    [[ -n "$id" ]] && break
    sleep 0.025
  done
  [[ -n "$id" ]] || { kill "$pid"; wait "$pid" 2>/dev/null; echo "n/a n/a n/a n/a"; return; }
  sleep 1
  xdotool key --window "$id" a
  [[ "$recording" != none ]] && xdotool key --window "$id" shift+F12
  sleep 2
  local before after
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  local rss threads
  rss=$(status_field "$pid" VmHWM)
  threads=$(status_field "$pid" Threads)
  [[ "$recording" != none ]] && xdotool key --window "$id" shift+F12
  sleep 2
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  local dropped="-"
  if [[ "$recording" != none ]]; then
    dropped=$(grep -o '[0-9]* frames\{0,1\} dropped' "$work/err" | awk '{ print $1 }' || true)
    dropped=${dropped:-0}
  fi
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v rss="$rss" -v th="$threads" \
    -v d="$dropped" 'BEGIN { printf "%.2f%% %.0fMiB %d %s\n", 100 * t / hz / s, rss / 1024, th, d }'
}

echo
echo "Window: the menu idling under Xvfb, --scale=1, over $seconds s"
printf '| %-10s | %7s | %8s | %7s | %14s |\n' recording CPU "peak RSS" threads "frames dropped"
printf '|%s|%s|%s|%s|%s|\n' ------------ --------- ---------- --------- ----------------
for recording in none mp4 mkv webm; do
  read -r cpu rss threads dropped < <(window_figures "$recording")
  printf '| %-10s | %7s | %8s | %7s | %14s |\n' "$recording" "$cpu" "$rss" "$threads" "$dropped"
done
