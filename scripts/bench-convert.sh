#!/usr/bin/env bash
# The server's conversions against the same work done by hand with the tools underneath, each run
# several times as a whole process; prints median wall seconds and the ratio.
#   pdf-to-png of a 100-page manual  vs  mutool draw -r 150 + zip -0 of the pages
#   two overlapping office-to-pdf    vs  one
#   ocr-pdf                          vs  ocrmypdf by hand with the same options
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data="$build/bench-data"
tool="$build/server/convert/pv_convert_bench"
runs=${BENCH_RUNS:-5}
out=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$out"' EXIT

. scripts/bench-lib.sh
bench_before_run() { rm -rf "$out/run" && mkdir "$out/run"; }

row() {
  printf '%-34s %8ss %8ss  %-28s %6.2f\n' "$1" "$2" "$3" "$4" "$(echo "$2 / $3" | bc -l)"
}

mutoolPng() {
  mutool draw -q -r 150 -o "$out/run/page-%04d.png" "$1" && (cd "$out/run" && zip -0 -q pages.zip page-*.png)
}
twoOffice() {
  "$tool" office-to-pdf "$out/doc.docx" "$out/run/a.pdf" &
  local first=$!
  "$tool" office-to-pdf "$out/doc.docx" "$out/run/b.pdf"
  wait "$first"
}

# Inputs: the 100-page manual, a docx of its text, a two-page scan of it.
mutool draw -q -F txt -o "$out/doc.txt" "$data/text100.pdf" 1-10
(cd "$out" && soffice -env:UserInstallation="file://$out/profile" --headless \
  --convert-to docx:"MS Word 2007 XML" doc.txt >/dev/null 2>&1)
mutool draw -q -r 200 -o "$out/scan-%d.png" "$data/text100.pdf" 11-12
"$build/pvpdf" images "$out"/scan-*.png -o "$out/scan.pdf"

printf '%-34s %9s %9s  %-28s %6s\n' "job" "server" "peer" "peer" "ratio"
row "pdf-to-png 100 pages 150 dpi" "$(median "$tool" pdf-to-png "$data/text100.pdf" "$out/run/r.zip")" \
  "$(median mutoolPng "$data/text100.pdf")" "mutool draw -r 150 + zip -0"
one=$(median "$tool" office-to-pdf "$out/doc.docx" "$out/run/one.pdf")
row "office-to-pdf, two overlapping" "$(median twoOffice)" "$one" "one office-to-pdf"
row "ocr-pdf 2 scanned pages" "$(median "$tool" ocr-pdf "$out/scan.pdf" "$out/run/o.pdf")" \
  "$(median ocrmypdf --skip-text -l eng --jobs 1 --output-type pdf --quiet "$out/scan.pdf" "$out/run/o2.pdf")" \
  "ocrmypdf by hand"
