#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds in build/ (or QUIRVAN_BUILD_DIR, with the further CMake
# arguments of QUIRVAN_CMAKE_ARGS): everything, or only the targets named
# (scripts/setup.sh quirvan sample_issue). Safe to run again.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
packages=(
  build-essential cmake pkg-config gettext
  libsdl2-dev libsdl2-gfx-dev hershey-fonts-data
  libavformat-dev libavcodec-dev libswresample-dev ffmpeg
  libfluidsynth-dev libglib2.0-dev fluid-soundfont-gm fluidr3mono-gm-soundfont timgm6mb-soundfont
  libsamplerate0-dev libsndfile1-dev
  libspng-dev zlib1g-dev nlohmann-json3-dev libtomlplusplus-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-format tidy
  console-setup-linux xvfb xdotool libx11-dev desktop-file-utils librsvg2-bin appstream time
  shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin
  clang-14 libclang-rt-14-dev llvm-14
)

# shellcheck source=scripts/debian-packages.sh
source "$root/scripts/debian-packages.sh"
install_missing_packages setup "${packages[@]}"

build="${QUIRVAN_BUILD_DIR:-$root/build}"
read -ra extra <<<"${QUIRVAN_CMAKE_ARGS:-}"
cmake -S "$root" -B "$build" -DQUIRVAN_WERROR=ON "${extra[@]}"
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
