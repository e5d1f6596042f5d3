#!/usr/bin/env bash
# Installs what is missing, builds the program (release) and starts it.
#
# Without arguments it starts in a profile of its own, "demo": the sample
# recording of a sail on the IJsselmeer replayed as the GPS, on the sample
# chart, followed. With arguments it passes them on: `./run.sh -profile
# default` runs your own profile, `./run.sh chart.vtc` opens a chart.
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. Run the program under a virtual display:" >&2
  echo "  xvfb-run -a ./run.sh" >&2
  exit 1
fi

./scripts/install-deps.sh
source scripts/compiler-cache.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release "${compiler_cache[@]}" \
  -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCHMARKS=OFF >/dev/null
env "${compiler_environment[@]}" cmake --build build/release --parallel "$(nproc)"

if (($# == 0)); then
  # A first start also imports marks and a route ahead of the boat.
  if ./scripts/prepare-profile.sh demo; then
    set -- -profile demo data/sample/ijsselmeer-marks.gpx
  else
    set -- -profile demo
  fi
fi
exec build/release/app/ostrel "$@"
