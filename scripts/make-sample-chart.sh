#!/usr/bin/env bash
# Draws the sample chart the program carries: the IJsselmeer and the
# Markermeer, the waters of the sample recording, from the full-resolution
# GSHHG coastlines, water and land in chart colours, without a frame, as
# data/sample/ijsselmeer.png. The build makes it a chart with
#   ostrel-chartwriter --mercator --box <the box below> ...
# (see charts/writer/CMakeLists.txt), and the program copies that chart into
# its "builtin" folder. data/sample/SOURCES.md has the command lines.
#
# Needs GMT with the full GSHHG data and Ghostscript (Debian packages gmt,
# gmt-gshhg-full and ghostscript; only this script uses them, so they are
# not among the packages of scripts/install-deps.sh). Run it once and
# commit the image.
set -euo pipefail
cd "$(dirname "$0")/.."

# The box: 4.95 to 5.65 E, from 52.60 N to the latitude at which a
# spherical Mercator image 4032 pixels wide (63 tiles of 64) is 4288 pixels
# high (67 tiles), so that the chart needs no padding.
readonly west=4.95 east=5.65 south=52.60
readonly width_pixels=4032 height_pixels=4288 dpi=400
north=$(awk -v s="$south" -v w="$west" -v e="$east" -v W="$width_pixels" -v H="$height_pixels" 'BEGIN {
  pi = atan2(0, -1); r = pi / 180
  y = log(sin(pi / 4 + s * r / 2) / cos(pi / 4 + s * r / 2)) + (e - w) * r * H / W
  printf "%.6f", (2 * atan2(exp(y), 1) - pi / 2) / r }')
readonly north
readonly water=181/208/232 land=245/234/190 coast=0.5p,90/90/90

out=data/sample
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A sphere, as the chart writer's Mercator; a map half a pixel narrower than
# width_pixels at the resolution, which the crop to the map rounds up to
# width_pixels; no antialiasing, so that the image keeps its three colours.
cd "$work"
gmt begin ijsselmeer png E"$dpi",A,Qg1,Qt1
gmt set PROJ_ELLIPSOID Sphere
gmt coast -R"$west/$east/$south/$north" -JM"$(awk -v W="$width_pixels" -v d="$dpi" 'BEGIN { printf "%.6f", (W - 0.5) / d }')"i \
  -Df -A0 -S"$water" -G"$land" -W"$coast"
gmt end
cd - >/dev/null

# Width and height: the big-endian words at bytes 16 and 20 of the PNG.
size=$(od -An -tu1 -j16 -N8 "$work/ijsselmeer.png" | awk '{
  printf "%d %d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }')
if [ "$size" != "$width_pixels $height_pixels" ]; then
  echo "The image is $size pixels, not $width_pixels $height_pixels" >&2
  exit 1
fi
mv "$work/ijsselmeer.png" "$out/ijsselmeer.png"
echo "$out/ijsselmeer.png: $size pixels, box $south $north $west $east"
