#!/usr/bin/env bash
# Builds the Debian packages twice, in two folders, and shows that they are the
# same bytes; checks them with lintian; installs them with apt-get so that
# their dependencies resolve; runs the installed viewer headless on the
# installed sample issue and quirvan-issue check on it, in English and in
# Spanish; then purges them and shows that no file of theirs is left.
#   scripts/package-test.sh [--keep]   (--keep: leave the .debs in build-deb/)
# Runs as root, or through sudo for apt-get. Any quirvan installed before is
# purged first: the test must meet only the packages it built.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/debian-packages.sh
source "$root/scripts/debian-packages.sh"
keep=0
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    -h | --help)
      sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "package-test: unknown argument $arg (see --help)" >&2
      exit 2
      ;;
  esac
done

say() { echo "package-test: $*" >&2; }
fail() {
  say "FAILED: $*"
  exit 1
}

install_missing_packages package-test dpkg-dev debhelper lintian appstream desktop-file-utils
apt_get build-dep -y "$root" >/dev/null

work="$(mktemp -d)"
installed=0
clean_up() {
  if ((installed)); then apt_get purge -y quirvan quirvan-issue >/dev/null || true; fi
  rm -rf "$work"
}
trap clean_up EXIT

# The time every file of the packages bears: the last commit's.
if epoch="$(git -C "$root" log -1 --format=%ct 2>/dev/null)"; then
  export SOURCE_DATE_EPOCH="$epoch"
fi

# The tree as git sees it (committed or not, never what it ignores), built in
# two places, the second with another time zone, umask and language: none of
# them may reach the packages.
build() {
  local dir="$1"
  shift
  mkdir -p "$dir"
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && tar --null -T - -cf -) | tar -xf - -C "$dir"
  say "building the packages in $dir"
  (cd "$dir" && env "$@" dpkg-buildpackage -b -us -uc -j"$(nproc)") >"$dir.log" 2>&1 ||
    {
      tail -40 "$dir.log" >&2
      fail "dpkg-buildpackage in $dir"
    }
}
build "$work/one/quirvan" TZ=UTC
(umask 0002 && build "$work/second/place/quirvan" TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 LANGUAGE=es)

say "comparing the two builds"
cd "$work/one"
debs=(*.deb)
((${#debs[@]} >= 2)) || fail "no packages built"
for deb in "${debs[@]}"; do
  if ! cmp -s "$deb" "$work/second/place/$deb"; then
    if command -v diffoscope >/dev/null; then
      diffoscope "$deb" "$work/second/place/$deb" | head -60 >&2 || true
    else
      say "install diffoscope (or diffoscope-minimal) to see where they differ"
    fi
    fail "$deb differs between the two builds"
  fi
  say "$deb: the same bytes twice ($(sha256sum "$deb" | cut -c1-16))"
done

say "lintian"
lintian --fail-on error,warning --info --display-info --pedantic ./*.changes ||
  fail "lintian found errors or warnings"

# Only this run's packages: an older quirvan would hide what these lack.
if dpkg-query -W quirvan quirvan-issue >/dev/null 2>&1; then
  apt_get purge -y quirvan quirvan-issue >/dev/null
fi
say "installing"
installed=1
apt_get install -y ./quirvan_*.deb ./quirvan-issue_*.deb >/dev/null
files="$(dpkg-query -L quirvan quirvan-issue | sort -u)"

metainfo=/usr/share/metainfo/org.quirvan.quirvan.metainfo.xml
entry=/usr/share/applications/org.quirvan.quirvan.desktop
# --no-net: the screenshots' address is checked where they are published.
appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
desktop-file-validate "$entry" || fail "desktop-file-validate $entry"

say "running the installed programs"
run="$work/run"
mkdir -p "$run"
cd "$run"
printf 'key s\nticks 60\nshot title.png\nkey enter\nticks 20\nstate menu.json\nkey f10\n' >tour.txt
# No issue here and no --file: the viewer opens the sample installed with it.
/usr/games/quirvan --headless --script=tour.txt --video=tour.mkv >viewer.out 2>viewer.err ||
  fail "the installed viewer ended with status $?: $(cat viewer.err)"
[[ -s title.png ]] || fail "the installed viewer wrote no shot"
# The video module is found where the package put it.
[[ -s tour.mkv ]] || fail "the installed viewer wrote no video"
grep -q '"CantidadSeccion"' menu.json || fail "the installed viewer's state lacks the sections"
sample=/usr/share/quirvan/QUIRVAN1.DAT
english="$(LC_ALL=C.UTF-8 LANGUAGE=en quirvan-issue check "$sample")" ||
  fail "quirvan-issue check $sample: $english"
[[ "$english" == *"$sample: no faults"* ]] || fail "quirvan-issue check said: $english"
spanish="$(LC_ALL=C.UTF-8 LANGUAGE=es quirvan-issue check "$sample")" ||
  fail "LANGUAGE=es quirvan-issue check $sample: $spanish"
[[ "$spanish" == *"$sample: sin fallas"* ]] || fail "LANGUAGE=es quirvan-issue check said: $spanish"
said="$(LC_ALL=C.UTF-8 LANGUAGE=es /usr/games/quirvan --bogus 2>&1)" && fail "--bogus was taken"
[[ "$said" == "quirvan: opción desconocida --bogus (ver --help)" ]] ||
  fail "LANGUAGE=es quirvan --bogus said: $said"
say "the sample issue: ${english##*: }; en castellano: ${spanish##*: }"
# The system's MIME database learnt the issue files' type from the package.
if command -v xdg-mime >/dev/null; then
  type="$(xdg-mime query filetype "$sample")"
  [[ "$type" == application/x-quirvan-issue ]] || fail "the installed sample is of type $type"
  say "$sample is of type $type"
fi

say "purging"
apt_get purge -y quirvan quirvan-issue >/dev/null
installed=0
left=0
while IFS= read -r path; do
  [[ -n "$path" && "$path" != "/." && -e "$path" ]] || continue
  # A folder that other packages share stays, and must.
  if [[ -d "$path" ]] && dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
  say "left behind: $path"
  left=1
done <<<"$files"
((left == 0)) || fail "files of the packages are left after the purge"
say "no file of quirvan or quirvan-issue is left ($(wc -l <<<"$files") paths checked)"

if ((keep)); then
  mkdir -p "$root/build-deb"
  cp "$work/one"/*.deb "$work/one"/*.buildinfo "$work/one"/*.changes "$root/build-deb/"
  say "the packages are in build-deb/"
fi
say "passed"
