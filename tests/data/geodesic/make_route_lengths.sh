#!/bin/sh
# Writes route_lengths.tsv, the lengths of routes and of their legs along
# WGS84 geodesics, each leg solved by GeodSolve (Debian package
# geographiclib-tools), an answer apart from the program's own:
#
#   ./make_route_lengths.sh > route_lengths.tsv
#
# Needs GeodSolve once, to write the file; the tests read only the file.
# Each line, tab-separated: the name, the length (metres), the legs'
# lengths separated by commas, then the waypoints as "latitude longitude"
# pairs (degrees) separated by commas. No two waypoints lie within 5 m.
set -eu

routes="North Sea, 51 to 61 north|51.1 1.6,52.4 2.9,54.0 3.4,55.7 3.0,57.5 2.1,59.3 1.6,61.0 1.4
coastal|47.30 -2.60,47.20 -2.30,47.05 -2.25,46.95 -2.05,46.80 -2.15
across the antimeridian|-17.2 178.4,-17.6 179.6,-18.1 -179.7,-18.4 -178.9
near the pole|88.6 10,89.5 80,89.2 170,88.4 -120
one leg|40.50 -70.20,40.62 -69.95"

echo "$routes" | while IFS='|' read -r name route; do
  echo "$route" | tr ',' '\n' | awk 'NR > 1 { print previous, $0 } { previous = $0 }' | GeodSolve -i -p 3 |
    awk -v name="$name" -v route="$route" '
      { total += $3; legs = legs (NR > 1 ? "," : "") $3 }
      END { printf "%s\t%.3f\t%s\t%s\n", name, total, legs, route }'
done
