#!/bin/sh
# Writes track_lengths.tsv, the lengths of tracks measured step by step
# along WGS84 geodesics, each step solved by GeodSolve (Debian package
# geographiclib-tools), an answer apart from the program's own:
#
#   ./make_track_lengths.sh > track_lengths.tsv
#
# Needs GeodSolve once, to write the file; the tests read only the file.
# Each line: the length (metres), then the points as "latitude longitude"
# pairs (degrees) separated by commas.
set -eu

tracks="40 0,40 10,60 10
10 179.9,10 -179.9
-45 170,-46 -175,-47 -160
50.1 -4.2,50.1003 -4.199,50.1011 -4.1985,50.1012 -4.1975,50.1002 -4.1962
$(awk 'BEGIN { for (i = 0; i < 70; ++i) printf "%s59.9 %.3f", (i ? "," : ""), 10.7 + i * 0.001 }')"

echo "$tracks" | while read -r track; do
  echo "$track" | tr ',' '\n' | awk 'NR > 1 { print previous, $0 } { previous = $0 }' | GeodSolve -i -p 3 |
    awk -v track="$track" '{ total += $3 } END { printf "%.3f\t%s\n", total, track }'
done
