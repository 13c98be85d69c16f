#!/usr/bin/env bash
# Configures and builds one build folder.
#   scripts/build.sh <folder> [normal|sanitize]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"
kind="${2:-normal}"
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "$kind" = sanitize ]; then
  args=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DMRL_SANITIZE=ON)
fi
cmake -S "$top" -B "$dir" "${args[@]}" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir"
