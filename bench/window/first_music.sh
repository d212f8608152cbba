#!/usr/bin/env bash
# How much of the first music a reader hears in a window: the viewer in a real
# window under Xvfb, its sound recorded through SDL's disk audio driver, the
# disclaimer answered at once, against a headless WAV of the same keys. Each
# recording is aligned with the WAV on its later notes (the envelopes'
# best match); printed per run: where its first sound comes against where the
# music starts, and the share of the music's first second it holds. With the
# SoundFont warm in the page cache and evicted from it before each run. `D`
# leaves the digital sounds out, so that the music is all there is to hear.
#
#   bench/window/first_music.sh [--viewer=EXE] [--baseline=EXE] [--issue=FILE]
#                               [--soundfont=FILE] [--runs=N]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
viewer="$root/build/app/quirvan"
baseline=""
issue="$root/build/sample/QUIRVAN1.DAT"
soundfont=""
runs=5
seconds=8

usage() { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; }
for arg in "$@"; do
  case "$arg" in
    --viewer=*) viewer="${arg#*=}" ;;
    --baseline=*) baseline="${arg#*=}" ;;
    --issue=*) issue="${arg#*=}" ;;
    --soundfont=*) soundfont="${arg#*=}" ;;
    --runs=*) runs="${arg#*=}" ;;
    --help | -h) usage; exit 0 ;;
    *) echo "first_music.sh: unknown argument $arg (see --help)" >&2; exit 2 ;;
  esac
done
for tool in Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "first_music.sh: needs $tool" >&2; exit 2; }
done
[[ -x "$viewer" ]] || { echo "first_music.sh: no viewer at $viewer" >&2; exit 2; }
[[ -z "$baseline" || -x "$baseline" ]] || { echo "first_music.sh: no baseline at $baseline" >&2; exit 2; }
[[ -f "$issue" ]] || { echo "first_music.sh: no issue at $issue" >&2; exit 2; }
if [[ -z "$soundfont" ]]; then
  for candidate in /usr/share/sounds/sf3/FluidR3Mono_GM.sf3 /usr/share/sounds/sf2/default-GM.sf2; do
    [[ -f "$candidate" ]] && { soundfont="$candidate"; break; }
  done
fi
[[ -f "$soundfont" ]] || { echo "first_music.sh: no SoundFont (--soundfont=FILE)" >&2; exit 2; }
soundfont="$(readlink -f "$soundfont")"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
cp "$issue" "$work/QUIRVAN1.DAT"
cd "$work"

# The headless run of the same keys, once: its sound is the same on every run.
printf 'key s\nticks %d\n' $((seconds * 182 / 10)) >keys.txt
"$viewer" --headless --script=keys.txt --soundfont="$soundfont" --audio-out=wanted.wav D \
  >/dev/null 2>&1

evict() {
  python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
os.close(fd)' "$1"
}

# One window run: S at once, recorded until it holds `seconds` of sound.
record() {
  local exe="$1" out="$2"
  rm -f keys "$out"
  mkfifo keys
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out" "$exe" --console=terminal --scale=1 \
    --soundfont="$soundfont" D <keys >/dev/null 2>&1 &
  local pid=$!
  exec 3>keys
  printf S >&3
  local bytes=$((seconds * 44100 * 8))
  for _ in $(seq 600); do
    [[ "$(stat -c %s "$out" 2>/dev/null || echo 0)" -ge "$bytes" ]] && break
    sleep 0.05
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exec 3>&-
}

builds=("$viewer")
names=("viewer")
if [[ -n "$baseline" ]]; then
  builds+=("$baseline")
  names+=("baseline")
fi

printf '%-10s %-6s %s\n' build cache "run: first sound after the music's start (ms), share of its first second"
for cache in warm evicted; do
  for i in "${!builds[@]}"; do
    line=""
    for n in $(seq "$runs"); do
      [[ "$cache" == evicted ]] && evict "$soundfont"
      [[ "$cache" == warm ]] && cat "$soundfont" >/dev/null
      record "${builds[$i]}" "heard_$n.raw"
      line+="  $(python3 "$root/bench/window/first_music_compare.py" wanted.wav "heard_$n.raw")"
    done
    printf '%-10s %-6s%s\n' "${names[$i]}" "$cache" "$line"
  done
done
