#!/usr/bin/env bash
# Fetches real PDFs for the benchmarks from Debian documentation packages (downloaded, not
# installed) and builds the large inputs from them with qpdf. Results land in build/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/bench-data}
mkdir -p "$out"
cd "$out"
[ -f .done ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download r-doc-pdf octave-doc >/dev/null)
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/x"; done

# Real manuals of several hundred pages each.
cp "$work/x/usr/share/R/doc/manual/R-exts.pdf" r-exts.pdf
cp "$work/x/usr/share/R/doc/manual/R-intro.pdf" r-intro.pdf
cp "$(find "$work/x" -name 'octave.pdf' | head -n 1)" octave.pdf
refman=$(find "$work/x" -name 'fullrefman.pdf' -o -name 'refman.pdf' | head -n 1)
cp "$refman" refman.pdf

# Fixed page counts from distinct real pages (copies of one file would share content streams).
qpdf --empty --pages refman.pdf 1-500 -- a500.pdf
qpdf --empty --pages refman.pdf 501-1000 -- b500.pdf
qpdf --empty --pages octave.pdf 1-500 refman.pdf 1001-1500 -- doc1000.pdf
qpdf --empty --pages r-intro.pdf 1-100 -- text100.pdf
touch .done
ls -la
