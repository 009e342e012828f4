#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# only those that are missing. Safe to run again.
set -euo pipefail

packages=(
    # build
    build-essential cmake pkg-config
    juce-modules-source libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev libxcursor-dev
    libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # tests, and the independent readers of our WAV and zip files
    xvfb xauth jackd2 imagemagick libxml2-dev libxml2-utils sndfile-programs sox unzip libssl-dev
    # the locale sources from which the report tests make a decimal-comma locale
    locales
    # the window: SVG on screen and the brand font
    librsvg2-dev fonts-dejavu-core
    # peers the benchmarks compare with (never linked into the application)
    libfftw3-dev libsoxr-dev libsamplerate0-dev libzita-convolver-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
# npm may come from Node's own packages rather than Debian's; any npm will do.
if ! command -v npm >/dev/null 2>&1; then
    missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
