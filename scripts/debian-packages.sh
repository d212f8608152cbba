# shellcheck shell=bash
# Sourced by the setup scripts: installs the Debian packages named that are
# not installed yet, as root or through sudo.
#   install_missing_packages TAG PACKAGE...   (TAG starts the messages)
# and gives as_root and apt_get to the script.

# Runs a command as root: directly, or through sudo.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "${apt_tag:-setup}: run as root, or install sudo, for: $*" >&2
    return 1
  fi
}

# apt-get as root, waiting for another apt that holds the lock.
apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

install_missing_packages() {
  local tag="$1"
  shift
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  ((${#missing[@]} > 0)) || return 0
  echo "$tag: installing ${missing[*]}" >&2
  apt_tag="$tag"
  apt_get update
  apt_get install -y "${missing[@]}"
}
