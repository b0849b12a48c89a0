#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing, benchmarking and fuzzing TK-880 need.
# Only packages that are missing are installed; runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-l10n-tools
  libgl-dev
  nlohmann-json3-dev
  libzip-dev libpugixml-dev python3-openpyxl
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  fonts-noto-cjk
  fp-utils  # chmcmd, which compiles the manual
  qt6-translations-l10n
  desktop-file-utils shared-mime-info libxml2-utils librsvg2-bin dpkg-dev
  file xz-utils  # CPack's package step looks at the binaries with file; dpkg-deb compresses with xz
  python3  # the workbook tests' checker
  lintian appstream  # the package test: lintian and appstreamcli validate
  xvfb xauth
  iproute2 nftables  # the link's tests on real networks in network namespaces (ip, nft)
  ansible-core python3-voluptuous  # the Ansible collection: its build, tests and validate-modules check
  tshark  # reads the captures with the dissector in the wireshark tests
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
