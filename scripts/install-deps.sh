#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Safe to run again: apt-get only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libboost1.81-dev libssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev brotli libbrotli-dev
  xvfb openbox xdotool x11-utils webkit2gtk-driver iproute2
  fonts-droid-fallback
  chromium
  python3
  libxtst-dev libglib2.0-dev shared-mime-info x11-xkb-utils
  # The fuzz targets: clang with libFuzzer and the sanitizers' run-time, and the symbolizer
  # for readable reports.
  clang-14 libclang-rt-14-dev llvm-14
  # Tests: strace watches a save's system calls; wmctrl closes a window as a user does.
  strace
  wmctrl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Node.js comes with the machine image; Debian's own is the fallback.
command -v node >/dev/null 2>&1 || missing+=(nodejs npm)

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
