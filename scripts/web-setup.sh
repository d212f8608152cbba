#!/usr/bin/env bash
# Sets up what the web build needs, once: Debian's Emscripten and Chromium,
# libsamplerate and zlib compiled for WebAssembly from Debian's source packages
# (cached in build-web/deps/), and the page's npm packages exactly as the
# lockfile pins them. Safe to run again; a second run only checks.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
web_build="${QUIRVAN_WEB_BUILD_DIR:-$root/build-web}"
deps="$web_build/deps"
packages=(emscripten chromium node-acorn dpkg-dev timgm6mb-soundfont python3)

# shellcheck source=scripts/debian-packages.sh
source "$root/scripts/debian-packages.sh"
install_missing_packages web-setup "${packages[@]}"

# Node.js runs Emscripten's tools and the page's tests; any 18 or later will do.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  install_missing_packages web-setup nodejs npm
fi

# Debian's source packages, for libraries that must be compiled for WebAssembly:
# from the same archives the machine installs its packages from.
sources_list=/etc/apt/sources.list.d/quirvan-deb-src.sources
binary_sources() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $f != "$sources_list" ]] || continue
    sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$f"
    echo
  done
}
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  echo "web-setup: adding Debian's source packages ($sources_list)" >&2
  {
    binary_sources
    # One-line entries of sources.list, as deb822 stanzas.
    [[ -f /etc/apt/sources.list ]] &&
      sed -nE 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?//p' /etc/apt/sources.list |
      while read -r uri suite components; do
        printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' "$uri" "$suite" "$components"
      done
    true
  } | as_root tee "$sources_list" >/dev/null
  apt_get update
fi

# Debian's Emscripten finds its JavaScript tools through Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# Downloads Debian's source package $1 into the current folder: the newest
# version the archives list, or, when a mirror lists a version it cannot serve
# (a security archive's sources often are not mirrored), the next one down.
download_source() {
  local version
  for version in "" $(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -urV); do
    # A failed try may leave part of a package: each starts from nothing.
    rm -rf ./* 2>/dev/null || true
    apt-get source --download-only "$1${version:+=$version}" >/dev/null 2>&1 && return 0
  done
  echo "web-setup: no version of Debian's source package $1 could be downloaded" >&2
  return 1
}

# Unpacks Debian's source package $1 under $deps/src and prints its folder.
debian_source() {
  mkdir -p "$deps/src/$1"
  # A source list added by someone else may not have been read yet.
  if ! (cd "$deps/src/$1" && download_source "$1"); then
    apt_get update >/dev/null
    (cd "$deps/src/$1" && download_source "$1")
  fi
  # dpkg-source checks the files against the checksums of the .dsc, which apt
  # checked against Debian's signed index; only its own complaint that it
  # cannot check the uploader's signature (no keyring here) is left out.
  local unpacked
  if ! unpacked="$(cd "$deps/src/$1" && rm -rf ./*/ && dpkg-source -x ./*.dsc 2>&1)"; then
    echo "$unpacked" >&2
    return 1
  fi
  find "$deps/src/$1" -mindepth 1 -maxdepth 1 -type d | head -n1
}

# Builds Debian's source package $1 with emcc into $deps/prefix, once: $2 is
# the library that marks it done, the rest go to its CMake.
build_with_cmake() {
  local package="$1" marker="$deps/prefix/lib/$2"
  shift 2
  # Built again when its options change.
  local stamp="$deps/build/$package.options"
  [[ -f $marker && -f $stamp && $(cat "$stamp") == "$*" ]] && return 0
  local source_dir
  source_dir="$(debian_source "$package")"
  # Warnings about a source package's own CMake files are not ours to act on.
  emcmake cmake -Wno-dev -Wno-deprecated -S "$source_dir" -B "$deps/build/$package" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps/prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$deps/build/$package" -j"$(nproc)" >/dev/null
  cmake --install "$deps/build/$package" >/dev/null
  echo "$*" >"$stamp"
  echo "web-setup: built $marker from Debian's $package" >&2
}

# zlib, by its own configure script in its source folder. Its `make install`
# splits the prefix at blanks (and removes what lies at the first word), so the
# library and its headers are copied here instead.
build_zlib() {
  local marker="$deps/prefix/lib/libz.a"
  [[ -f $marker ]] && return 0
  local source_dir
  source_dir="$(debian_source zlib)"
  (cd "$source_dir" && emconfigure ./configure --static >/dev/null &&
    emmake make -j"$(nproc)" libz.a >/dev/null)
  mkdir -p "$deps/prefix/include" "$deps/prefix/lib"
  cp "$source_dir/zlib.h" "$source_dir/zconf.h" "$deps/prefix/include/"
  cp "$source_dir/libz.a" "$marker"
  echo "web-setup: built $marker from Debian's zlib" >&2
}

# What the web build links beyond the C++ runtime: the digital sound's
# resampler (its medium converter only: the best one's table is 1.4 MB of the
# download), and zlib for the checksums in traces.
build_with_cmake libsamplerate0 libsamplerate.a -DBUILD_TESTING=OFF \
  -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON \
  -DLIBSAMPLERATE_ENABLE_SINC_BEST_CONVERTER=OFF -DLIBSAMPLERATE_ENABLE_SINC_FAST_CONVERTER=OFF
build_zlib

# The page's packages: the synthesizer it ships and the browser driver of the
# tests, exactly as package-lock.json pins them (integrity hashes checked).
if [[ ! -d $root/web/node_modules ]] || [[ $root/web/package-lock.json -nt $root/web/node_modules ]]; then
  (cd "$root/web" && npm ci --no-audit --no-fund --ignore-scripts)
fi
