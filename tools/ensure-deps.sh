#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing: as root, or
# through sudo when it needs no password; otherwise prints the one command to run.
# ninja, ccache and lld only make the build faster, so their absence never stops it.
set -euo pipefail

required=(cmake g++ libgtest-dev zlib1g-dev libdeflate-dev libxml2-dev python3 libbenchmark-dev clang-format-14)
optional=(ninja-build ccache lld)

is_installed() {
  [ "$1" = python3 ] && command -v python3 >/dev/null 2>&1 && return 0
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing_required=()
missing_optional=()
for package in "${required[@]}"; do is_installed "$package" || missing_required+=("$package"); done
for package in "${optional[@]}"; do is_installed "$package" || missing_optional+=("$package"); done
missing=("${missing_required[@]}" "${missing_optional[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0

install="apt-get update -q && apt-get install -y --no-install-recommends ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    if [ ${#missing_required[@]} -eq 0 ]; then
      echo "Optional packages missing (the build is slower without them): ${missing[*]}" >&2
      echo "To install them: sudo sh -c '$install'" >&2
      exit 0
    fi
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run this, then ./test.sh again: sudo sh -c '$install'" >&2
    exit 1
  fi
fi

echo "+ $install"
if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive sh -c "$install"; then
  [ ${#missing_required[@]} -eq 0 ] || exit 1
  echo "Optional packages not installed; building without them: ${missing[*]}" >&2
fi
