#!/usr/bin/env bash
# What a reader pays for the viewer: runs it in a real window under Xvfb
# (1920 x 1080, no GPU), leaves the menu idling with the palette turning every
# tick, and prints CPU of one core over 8 s (utime + stime of the whole
# process), peak RSS (VmHWM) and threads; the disclaimer waiting in the window;
# the menu in a 1000 x 750 window and full screen, with whole multiples and
# with fit; then headless start-up to the title's key wait and launch to the
# window on screen. With --baseline=EXE the same figures for that build,
# measured in the same run, side by side.
#
#   bench/window/measure.sh [--viewer=EXE] [--baseline=EXE] [--issue=FILE]
#                           [--display=:N] [--seconds=S]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
viewer="$root/build/app/quirvan"
baseline=""
issue="$root/build/sample/QUIRVAN1.DAT"
display=""
seconds=8
settle=2

usage() { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; }
for arg in "$@"; do
  case "$arg" in
    --viewer=*) viewer="${arg#*=}" ;;
    --baseline=*) baseline="${arg#*=}" ;;
    --issue=*) issue="${arg#*=}" ;;
    --display=*) display="${arg#*=}" ;;
    --seconds=*) seconds="${arg#*=}" ;;
    --help | -h) usage; exit 0 ;;
    *) echo "measure.sh: unknown argument $arg (see --help)" >&2; exit 2 ;;
  esac
done
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "measure.sh: needs $tool" >&2; exit 2; }
done
[[ -x "$viewer" ]] || { echo "measure.sh: no viewer at $viewer" >&2; exit 2; }
[[ -z "$baseline" || -x "$baseline" ]] || { echo "measure.sh: no baseline at $baseline" >&2; exit 2; }
[[ -f "$issue" ]] || { echo "measure.sh: no issue at $issue" >&2; exit 2; }
issue="$(cd "$(dirname "$issue")" && pwd)/$(basename "$issue")"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -z "$display" ]]; then
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
  display=":$(cat "$work/display")"
else
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 0.5
fi
export DISPLAY="$display" SDL_AUDIODRIVER=dummy
cp "$issue" "$work/QUIRVAN1.DAT"
printf S >"$work/yes"  # the disclaimer's answer
cd "$work"
# No settings or remembered window of the user's in the figures.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"

# A build that would show the disclaimer in its window (standard input is a
# file here) is told to keep it on the terminal, where the answer waits.
console_args() { "$1" --help 2>/dev/null | grep -q -- '--console=' && echo --console=terminal || true; }

hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }

stop_job() {
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

window_id() { xdotool search --onlyvisible --name '^QUIRVAN$' 2>/dev/null | head -n 1 || true; }

# The window the next run finds remembered: WIDTHxHEIGHT, or none.
remember_window() {
  rm -rf "$work/state"
  [[ -z "$1" ]] && return
  mkdir -p "$work/state/quirvan"
  printf 'width = %s\nheight = %s\nfullscreen = false\n' "${1%x*}" "${1#*x}" \
    >"$work/state/quirvan/window.toml"
}

# Starts the viewer with its switches, answers the disclaimer, leaves the title
# for the menu, lets it settle, then prints "cpu% rss_mib threads". With
# TEXT=1, the disclaimer stays waiting in the window instead. With
# WINDOW=WIDTHxHEIGHT, the window opens at that size.
idle_figures() {
  local exe="$1"
  shift
  remember_window "${WINDOW:-}"
  if [[ -n "${TEXT:-}" ]]; then
    # A build without --console shows the disclaimer on no window: no figure.
    "$exe" --help 2>/dev/null | grep -q -- '--console=' || { echo "n/a n/a n/a"; return; }
    "$exe" --console=window "$@" </dev/null >/dev/null 2>"$work/err" &
  else
    # shellcheck disable=SC2046
    "$exe" $(console_args "$exe") "$@" <"$work/yes" >/dev/null 2>"$work/err" &
  fi
  local pid=$!
  local window=""
  for _ in $(seq 400); do
    window=$(window_id)
    [[ -n "$window" ]] && break
    sleep 0.025
  done
  [[ -n "$window" ]] || { stop_job "$pid"; echo "n/a n/a n/a"; return; }
  sleep 1
  [[ -z "${TEXT:-}" ]] && xdotool key --window "$window" a
  sleep "$settle"
  local before after
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  local rss threads
  rss=$(status_field "$pid" VmHWM)
  threads=$(status_field "$pid" Threads)
  stop_job "$pid"
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v rss="$rss" -v th="$threads" \
    'BEGIN { printf "%.2f%% %.0fMiB %d\n", 100 * t / hz / s, rss / 1024, th }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Headless: from launch to the title's key wait (the script ends the run there).
startup_ms() {
  local exe="$1"
  printf 'key s\n' >"$work/to_title.txt"
  for _ in 1 2 3 4 5; do
    local start=$EPOCHREALTIME
    "$exe" --headless --script="$work/to_title.txt" D M >/dev/null 2>&1 || true
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f\n", (b - a) * 1000 }'
  done | median
}

# Window: from launch until the window is mapped with its first frame.
window_ms() {
  local exe="$1"
  for _ in 1 2 3 4 5; do
    local start=$EPOCHREALTIME
    # shellcheck disable=SC2046
    "$exe" $(console_args "$exe") D M <"$work/yes" >/dev/null 2>&1 &
    local pid=$!
    local shown=""
    for _ in $(seq 1000); do
      if xwininfo -name QUIRVAN 2>/dev/null | grep -q IsViewable; then
        shown=$EPOCHREALTIME
        break
      fi
    done
    stop_job "$pid"
    [[ -n "$shown" ]] && awk -v a="$start" -v b="$shown" 'BEGIN { printf "%.0f\n", (b - a) * 1000 }'
  done | median
}

builds=("$viewer")
names=("viewer")
if [[ -n "$baseline" ]]; then
  builds+=("$baseline")
  names+=("baseline")
fi

declare -A result
rows=("D M: CPU|rss|threads" "D M --scale=2: CPU" "music and sounds: CPU|rss|threads" "B: CPU")
for i in "${!builds[@]}"; do
  exe="${builds[$i]}"
  read -r c r t < <(idle_figures "$exe" D M --scale=1)
  result[$i,dm_cpu]=$c result[$i,dm_rss]=$r result[$i,dm_threads]=$t
  read -r c r t < <(idle_figures "$exe" D M --scale=2)
  result[$i,dm2_cpu]=$c
  read -r c r t < <(idle_figures "$exe" --scale=1)
  result[$i,music_cpu]=$c result[$i,music_rss]=$r result[$i,music_threads]=$t
  read -r c r t < <(idle_figures "$exe" B --scale=1)
  result[$i,b_cpu]=$c
  read -r c r t < <(TEXT=1 idle_figures "$exe" --scale=1)
  result[$i,text_cpu]=$c
  read -r c r t < <(TEXT=1 idle_figures "$exe" --scale=2)
  result[$i,text2_cpu]=$c
  read -r c r t < <(WINDOW=1000x750 idle_figures "$exe" D M --scaling=integer)
  result[$i,window_whole_cpu]=$c
  read -r c r t < <(WINDOW=1000x750 idle_figures "$exe" D M --scaling=fit)
  result[$i,window_fit_cpu]=$c
  read -r c r t < <(idle_figures "$exe" D M --fullscreen --scaling=integer)
  result[$i,full_whole_cpu]=$c
  read -r c r t < <(idle_figures "$exe" D M --fullscreen --scaling=fit)
  result[$i,full_fit_cpu]=$c
  result[$i,startup]="$(startup_ms "$exe") ms"
  result[$i,window]="$(window_ms "$exe") ms"
done

printf '%-52s' "figure (Xvfb 1920x1080, menu idling, ${seconds} s)"
for n in "${names[@]}"; do printf '%12s' "$n"; done
printf '%16s\n' goal
line() {
  printf '%-52s' "$1"
  for i in "${!builds[@]}"; do printf '%12s' "${result[$i,$2]}"; done
  printf '%16s\n' "$3"
}
line "menu idling, D M: CPU of one core" dm_cpu "<= 1.5%"
line "same at --scale=2" dm2_cpu "<= 3%"
line "same: peak RSS" dm_rss "<= 30MiB"
line "same: threads" dm_threads "<= 4"
line "menu idling with music and sounds: CPU" music_cpu "<= 4%"
line "same: peak RSS" music_rss "<= 45MiB"
line "same: threads" music_threads ""
line "menu idling, B (16 colours, music on): CPU" b_cpu "<= 3%"
line "disclaimer waiting in the window: CPU" text_cpu "<= 1.5 x menu"
line "same at --scale=2" text2_cpu "<= 1.5 x menu"
line "menu, D M, 1000 x 750 window, whole multiples" window_whole_cpu ""
line "same with fit" window_fit_cpu "<= 1.5 x whole"
line "menu, D M, full screen, whole multiples" full_whole_cpu ""
line "same with fit" full_fit_cpu "<= 1.5 x whole"
line "headless start-up to the title's key wait (D M)" startup "<= 60 ms"
line "launch to the window on screen" window "<= 200 ms"
