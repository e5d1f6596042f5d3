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

# Prepares the demo profile's data folder on first use: the settings file
# and the state of the first chart item. Leaves a folder that has settings
# alone, so that the demo keeps what was done in it. Succeeds only when it
# prepared the folder.
prepare_demo_profile() {
  local folder="${XDG_DATA_HOME:-$HOME/.local/share}/Veltrope/demo"
  [ -e "$folder/veltrope.ini" ] && return 1
  mkdir -p "$folder"
  # The connection "Simulation File" (type 74) replaying the sample (no file
  # name), and the default place in the recording's waters; nautical miles,
  # knots, depths in metres and Celsius; the track of the boat recorded.
  cat > "$folder/veltrope.ini.tmp" <<'EOF'
CDataConnection:gps_connection_type=74
CQuickChartView:app_default_lat=52.849
CQuickChartView:app_default_lon=5.311
CDefaultUnits:units=1
CDefaultUnits:speed=1
CDefaultUnits:depth=1
CDefaultUnits:temperature=0
CTrackManager:doRecordTrack=1
EOF
  # The chart's state ("0.dvqc", an object file of one chunk): no map file,
  # so the best installed map for the place opens, which is the sample; the
  # recording's place at 0.003 nautical miles per pixel, one level coarser
  # than the sample's most detailed, where the nearest coast shows beside
  # the boat; locked on the GPS; no ship point; a view of 2 x 2 pixels until
  # the first paint.
  perl -e '
    my $state = pack("V", 0x8E5672CE) . pack("V", 0) . pack("d<3", 52.849, 5.311, 0.003) . pack("C", 1)
      . pack("d<2", -1, -1) . pack("V", 0) . pack("d<2", 2, 2);
    print pack("V", 0x73ACF249) . pack("C", 190) . pack("V", 5 + length($state)) . $state;
  ' > "$folder/0.dvqc.tmp"
  mv "$folder/0.dvqc.tmp" "$folder/0.dvqc"
  mv "$folder/veltrope.ini.tmp" "$folder/veltrope.ini"
}

./scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/release --parallel "$(nproc)"

if (($# == 0)); then
  # A first start also imports marks and a route ahead of the boat.
  if prepare_demo_profile; then
    set -- -profile demo data/sample/ijsselmeer-marks.gpx
  else
    set -- -profile demo
  fi
fi
exec build/release/app/ostrel "$@"
