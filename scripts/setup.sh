#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Nothing is downloaded otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ cpp python3
  libgtest-dev libbenchmark-dev libpng-dev
  libjpeg62-turbo-dev
  binutils-mingw-w64-x86-64
  clang libclang-rt-dev
  pkg-config liblcms2-dev
  libfreetype-dev fonts-dejavu-core
  python3-fonttools
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q "${missing[@]}"
