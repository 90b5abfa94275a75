#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test layer through CTest on a virtual display.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
scripts/build.sh
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
