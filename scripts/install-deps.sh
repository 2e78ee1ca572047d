#!/usr/bin/env bash
# Installs what building, running and testing Parvelo PDF needs on Debian: the missing apt
# packages, then the UI's npm packages. Safe to run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # toolchain
  build-essential cmake pkg-config ccache git
  # desktop host
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libcurl4-openssl-dev libsodium-dev
  libbrotli-dev nlohmann-json3-dev
  # PDF engine
  libqpdf-dev libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev
  libharfbuzz-dev libfreetype-dev libpng-dev libjpeg62-turbo-dev libwebp-dev libdeflate-dev
  # the reference API server: HTTP, its database, and the tools its conversions run
  libcpp-httplib-dev libsqlite3-dev libssl-dev libzip-dev sqlite3 libstemmer-dev
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  ocrmypdf tesseract-ocr-eng
  # a font with a TrueType program and one with a Type 1 program for the text-editing tests; a
  # secret service for the token flows
  fonts-dejavu-core fonts-urw-base35 gnome-keyring
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils webkit2gtk-driver dbus-x11
  at-spi2-core qpdf mupdf-tools poppler-utils bc
  # WebP pictures for the images flow; photos and the peer tool for the picture benchmarks
  webp libjpeg-turbo-progs img2pdf
  # a decimal-comma locale for the tests of locale-independent PDF numbers
  locales
)
# The UI build needs Node.js with npm; a machine that already has them (from any source) keeps them.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# GTK switches the app to the user's locale; the engine tests write PDFs under a decimal-comma one.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "install-deps: generating the de_DE.UTF-8 locale"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

# npm ci only where the lock file changed since the last install.
for dir in ui tests/e2e; do
  if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
    [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund)
  fi
done
