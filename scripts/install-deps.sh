#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# This is the only place packages are listed. Quiet when everything is present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config mold
  # the compiler cache of test.sh and run.sh
  ccache
  # libraries
  qt6-base-dev qt6-base-private-dev qt6-declarative-dev qt6-declarative-private-dev
  qt6-positioning-dev qt6-serialport-dev qt6-qpa-plugins
  zlib1g-dev libgeographiclib-dev
  # QML modules used by the user interface
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtquick-templates
  qml6-module-qtquick-controls qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  qml6-module-qt-labs-settings qml6-module-qt-labs-platform qml6-module-qtpositioning
  # SVG icons in QML
  libqt6svg6
  # fonts
  fonts-roboto-unhinted fonts-dejavu-core
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the reference spatial index the map lookup benchmark compares with
  libgeos-dev
  # other programs' answers: GPX checked against the schema (xmllint) and
  # read back by gpsbabel; geodesics solved by GeodSolve
  libxml2-utils gpsbabel geographiclib-tools
  clang libclang-rt-14-dev clang-format-14
  locales tzdata xvfb xauth socat
  # input through the X server (XTest, by xdotool) to windows a window
  # manager (openbox) manages: the keys the tests hold, and the program
  # driven by hand on a virtual display
  xdotool openbox
  # pacing a recording into a TCP connection by hand (README)
  pv
  # grabs of a virtual display's screen by hand (import -window root)
  imagemagick
  # the download a web link is compared with (curl), and a web server on
  # 127.0.0.1 for links and downloads tried by hand (python3 -m http.server)
  curl python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run this script as root, or install them with apt-get." >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A comma-decimal locale for the numeric-locale test.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ "$(id -u)" -eq 0 ]; then
    sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  fi
fi
