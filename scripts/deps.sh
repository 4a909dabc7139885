#!/usr/bin/env bash
# Installs the Debian packages Zembrel needs to build, run and test, when any
# is missing. Safe to run again; waits for the package lock instead of failing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  zlib1g-dev libssl-dev libcurl4-openssl-dev libacl1-dev
  googletest libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  unzip zip p7zip-full libarchive-tools tar gzip
  python3 python3-pyftpdlib python3-aiosmtpd
  xvfb xauth tzdata util-linux attr acl
  samba smbclient smbnetfs fuse3 iproute2
  qt6-translations-l10n qt6-l10n-tools qt6-svg-dev
  openbox trayer xdotool x11-utils imagemagick dunst
  libdeflate-dev libisal-dev pigz
  dpkg-dev file lintian
  desktop-file-utils appstream
  groff-base man-db
  systemd
  openssl ca-certificates exim4-daemon-light libssh2-1-dev vsftpd openssh-server openssh-client passwd
  prometheus-node-exporter curl dbus dbus-bin
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -q
  apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi
