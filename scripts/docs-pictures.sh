#!/usr/bin/env bash
# Makes the pictures of the docs again from the sample issue, with the viewer
# itself, headless, the same bytes on every run:
#   docs/screenshot-disclaimer.png  the disclaimer on the PC's text screen
#   docs/screenshot-title.png       the title over the plasma
#   docs/screenshot-menu.png        the menu
#   docs/screenshot-article.png     an article in its window
#   docs/title-in-16-colours.png    the title as the 16-colour mode (switch B) shows it
#   docs/plasma-and-menu.mp4        a short loop of the menu, the plasma turning
# The loop is written lossless by the viewer, then made small with FFmpeg's
# own x264, its version string taken out of the stream.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUIRVAN_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh" quirvan sample_issue

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
viewer="$build/app/quirvan"
issue="$build/sample/QUIRVAN1.DAT"

cat >"$work/shots" <<EOF
ticks 20
shot $work/disclaimer.png
key s
ticks 60
shot $work/title.png
key space
ticks 30
shot $work/menu.png
key down
key enter
ticks 30
shot $work/article.png
EOF
"$viewer" --headless --script="$work/shots" --file="$issue" >/dev/null

printf 'key s\nticks 60\nshot %s\n' "$work/title16.png" >"$work/title16"
"$viewer" B --headless --script="$work/title16" --file="$issue" >/dev/null

# The menu from the first moment, 45 ticks of its palette turning; the run
# ends at the next key wait once the script is used up.
printf 'key s\nkey space\nticks 45\n' >"$work/loop"
"$viewer" --headless --script="$work/loop" --file="$issue" --video="$work/loop.mkv" >/dev/null
ffmpeg -v error -i "$work/loop.mkv" -an -map_metadata -1 -fflags +bitexact -flags:v +bitexact \
  -fps_mode passthrough -c:v libx264 -threads 1 -preset veryslow -crf 24 -pix_fmt yuv420p \
  -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv \
  -bsf:v filter_units=remove_types=6 -movflags +faststart "$work/loop.mp4"

for picture in disclaimer title menu article; do
  cp "$work/$picture.png" "$root/docs/screenshot-$picture.png"
  echo "wrote docs/screenshot-$picture.png"
done
cp "$work/title16.png" "$root/docs/title-in-16-colours.png"
echo "wrote docs/title-in-16-colours.png"
cp "$work/loop.mp4" "$root/docs/plasma-and-menu.mp4"
echo "wrote docs/plasma-and-menu.mp4"
