#!/usr/bin/env bash
# Serves a folder of charts as the map store, and cloud sync with its
# accounts kept in the folder's "sync", on 127.0.0.1, logging every
# request, until it is stopped (Control-C).
#
#   scripts/standin-server.sh --demo|FOLDER [--port 8080] [--terrain TILES] [--profile NAME]... [--prepare-only]
#
# --demo serves the demo store the build makes (a classic and a chunked
# chart of the IJsselmeer under "Nautical"); FOLDER serves your own charts,
# e.g. one written by `ostrel-chartwriter --chunked --server
# FOLDER/mapchunks/TITLE.vc3 IMAGE FOLDER/Area/TITLE.vtc`. --profile first
# prepares the profile NAME when it has no settings yet (as ./run.sh does
# "demo"), then points every remote service of its veltrope.ini at the
# stand-in; a running program takes them at its next start. Given more
# than once, it does so for each profile, so that two profiles sync their
# marks, routes and tracks through the stand-in.
# --prepare-only does that step and serves nothing. --terrain serves the
# terrain tiles of the folder TILES (TILES/<zoom>/<column>/<row>.png).
# OSTREL_STANDIN may name a built ostrel-standin; without it the script
# builds build/release.
set -euo pipefail

usage() {
  echo "usage: scripts/standin-server.sh --demo|FOLDER [--port 8080] [--terrain TILES] [--profile NAME]... [--prepare-only]" >&2
  exit 2
}

folder=""
demo=0
port=8080
profiles=()
terrain=()
prepare_only=0
while (($# > 0)); do
  case "$1" in
    --demo) demo=1 ;;
    --port) (($# > 1)) || usage; port="$2"; shift ;;
    --terrain) (($# > 1)) || usage; terrain=(--terrain "$(realpath "$2")"); shift ;;
    --profile) (($# > 1)) && [ -n "$2" ] || usage; profiles+=("$2"); shift ;;
    --prepare-only) prepare_only=1 ;;
    -*) usage ;;
    *) [ -z "$folder" ] || usage; folder="$(realpath "$1")" ;;
  esac
  shift
done
if ((demo == (${#folder} > 0 ? 1 : 0))); then
  usage
fi
[[ "$port" =~ ^[0-9]+$ ]] || usage

cd "$(dirname "$0")/.."

standin="${OSTREL_STANDIN:-}"
if [ -z "$standin" ]; then
  ./scripts/install-deps.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build/release --parallel "$(nproc)" --target ostrel-standin ostrel_standin_demo
  standin=build/release/standin/ostrel-standin
fi
((demo)) && folder="$(dirname "$standin")/demo-store"

if ((${#profiles[@]} > 0)); then
  settings="$("$standin" --settings --port "$port")"
fi
for profile in "${profiles[@]}"; do
  ./scripts/prepare-profile.sh "$profile" || true
  ini="${XDG_DATA_HOME:-$HOME/.local/share}/Veltrope/$profile/veltrope.ini"
  { grep -v '^CWebEndpoints:' "$ini" || true; echo "$settings"; } > "$ini.tmp"
  mv "$ini.tmp" "$ini"
  echo "The profile \"$profile\" uses the stand-in from its next start ($ini)."
done
((prepare_only)) && exit 0
exec "$standin" "$folder" --port "$port" "${terrain[@]}"
