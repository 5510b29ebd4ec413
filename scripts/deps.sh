#!/usr/bin/env bash
# Debian packages the build, the tests and the tools need.
set -euo pipefail
pkgs=(cmake g++ make googletest libgtest-dev libbenchmark-dev zlib1g-dev
      g++-powerpc-linux-gnu qemu-user nlohmann-json3-dev libcli11-dev
      clang-format)
missing=()
for p in "${pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
