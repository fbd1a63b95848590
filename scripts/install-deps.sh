#!/usr/bin/env bash
# Installs the Debian packages the launcher needs to build, run and test.
# Only what is missing is installed; as root directly, otherwise through sudo.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev
  libwebkit2gtk-4.1-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libarchive-dev
  php-cli zenity psmisc unzip
  xvfb xauth xdotool x11-utils openssl python3 ca-certificates
  clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev  # the fuzzers
  unicode-data libicu-dev  # the case-folding table's source, and ICU to check it against
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
