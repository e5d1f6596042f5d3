#!/usr/bin/env bash
# Prepares a profile's data folder on first use as the demo profile is
# prepared: the settings file and the state of the first chart item. Leaves
# a folder that has settings alone, so that the profile keeps what was done
# in it. Exits 0 only when it prepared the folder, 1 when it left it alone.
#   scripts/prepare-profile.sh NAME
set -euo pipefail

if (($# != 1)) || [ -z "$1" ]; then
  echo "usage: scripts/prepare-profile.sh NAME" >&2
  exit 2
fi
folder="${XDG_DATA_HOME:-$HOME/.local/share}/Veltrope/$1"
[ -e "$folder/veltrope.ini" ] && exit 1
mkdir -p "$folder"
# The connection "Simulation File" (type 74) replaying the sample (no file
# name), and the default place in the recording's waters; nautical miles,
# knots, depths in metres and Celsius; the track of the boat recorded.
cat > "$folder/veltrope.ini.tmp" <<'INI'
CDataConnection:gps_connection_type=74
CQuickChartView:app_default_lat=52.849
CQuickChartView:app_default_lon=5.311
CDefaultUnits:units=1
CDefaultUnits:speed=1
CDefaultUnits:depth=1
CDefaultUnits:temperature=0
CTrackManager:doRecordTrack=1
INI
# The chart's state ("0.dvqc", an object file of one chunk): no map file,
# so the best installed map for the place opens, which is the sample; the
# recording's place at 0.006 nautical miles per pixel, two levels coarser
# than the sample's most detailed, where the nearest coast shows beside
# the boat in a window of 1024 x 768; locked on the GPS; no ship point; a view of 2 x 2 pixels until
# the first paint.
perl -e '
  my $state = pack("V", 0x8E5672CE) . pack("V", 0) . pack("d<3", 52.849, 5.311, 0.006) . pack("C", 1)
    . pack("d<2", -1, -1) . pack("V", 0) . pack("d<2", 2, 2);
  print pack("V", 0x73ACF249) . pack("C", 190) . pack("V", 5 + length($state)) . $state;
' > "$folder/0.dvqc.tmp"
mv "$folder/0.dvqc.tmp" "$folder/0.dvqc"
mv "$folder/veltrope.ini.tmp" "$folder/veltrope.ini"
