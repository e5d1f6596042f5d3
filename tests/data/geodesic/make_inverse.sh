#!/bin/sh
# Writes inverse.tsv, the distances and initial bearings of WGS84 geodesics
# between pairs of positions, solved by GeodSolve (Debian package
# geographiclib-tools), an answer apart from the program's own:
#
#   ./make_inverse.sh > inverse.tsv
#
# Needs GeodSolve once, to write the file; the tests read only the file.
# Each line: latitude and longitude of the start, of the end (degrees),
# the distance (metres) and the bearing at the start (degrees true, 0 to 360).
set -eu

pairs="50 -5 55 5
50 -4 50.001 -4
50 -4 50 -3.99
10 179.9 10 -179.9
-45 170 -46 -175
0 -30 0 30
51 1 50 2
60 -5 60 5
40.7 -74 50.1 -5.7
-33.9 18.4 -34 151.2
59.9 10.7 59.9 10.71"

echo "$pairs" | while read -r lat1 lon1 lat2 lon2; do
  echo "$lat1 $lon1 $lat2 $lon2" | GeodSolve -i -p 3 | {
    read -r azi1 azi2 s12
    awk -v a="$lat1" -v b="$lon1" -v c="$lat2" -v d="$lon2" -v s="$s12" -v z="$azi1" \
      'BEGIN { if (z < 0) z += 360; printf "%s\t%s\t%s\t%s\t%s\t%.8f\n", a, b, c, d, s, z }'
  }
done
