#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev zlib1g-dev libxml2-dev python3 ccache)
missing=()
for package in "${packages[@]}"; do
  if [ "$package" = python3 ] && command -v python3 >/dev/null 2>&1; then
    continue
  fi
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

command_line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages; run as root: apt-get update && $command_line" >&2
  exit 1
fi
echo "+ apt-get update && $command_line"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
$command_line
