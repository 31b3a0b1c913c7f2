#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the main job need.
# Idempotent: packages already present are skipped by apt itself.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-l10n-tools libqt6sql6-ibase libqt6sql6-mysql libqt6sql6-odbc tdsodbc odbcinst
  libgtest-dev libgmock-dev
  zlib1g-dev libpcre2-dev libjpeg-dev libgif-dev libssl-dev libcap-dev libacl1-dev libattr1-dev
  libssh-dev libcurl4-openssl-dev libzip-dev libxlsxwriter-dev libpam0g-dev libldap-dev slapd
  libgsf-1-dev
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  mariadb-server mariadb-client
  dbus dbus-x11 xvfb xauth fonts-dejavu-core fonts-liberation
  duc curl
  rmlint
  adwaita-icon-theme hicolor-icon-theme xdg-utils
  openssh-server samba libsmbclient-dev
  cups-daemon cups-client
  libglib2.0-bin systemd
  python3-dbus
  python3-html5lib python3-openpyxl python3-xlrd python3-pil libreoffice-calc-nogui
  poppler-utils
  btrfs-progs e2fsprogs
  libxml2-utils ncdu python3
  python3-markdown
  libburn-dev libisofs-dev xorriso genisoimage unzip udftools p7zip-full
  libgmime-3.0-dev python3-aiosmtpd msmtp openssl
  libbtrfsutil-dev btrfs-progs ca-certificates
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
