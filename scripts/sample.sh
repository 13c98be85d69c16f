#!/usr/bin/env bash
# Sets up this machine, builds the package, installs the sample printer in the
# machine root and prints the sample document through it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build"
"$top/build/bin/mrlprint" install
"$top/build/bin/mrlprint" print -n 8
