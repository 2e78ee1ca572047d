#!/usr/bin/env bash
# Side by side: pvpdf against the peer tools doing the same job on the same real files, each run
# several times as a whole process. Prints the median wall time of each and the ratio. qpdf writes
# object streams, as pvpdf always does, so both produce the same kind of file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data="$build/bench-data"
pvpdf="$build/pvpdf"
runs=${BENCH_RUNS:-7}
# Outputs go to memory where possible: the disk here is far noisier than the work measured.
out=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$out"' EXIT

. scripts/bench-lib.sh

cat > "$out/rotate.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
var n = doc.countPages();
for (var i = 0; i < n; ++i) {
  var page = doc.findPage(i);
  var r = page.get("Rotate");
  page.put("Rotate", ((r ? r.valueOf() : 0) + 90) % 360);
}
doc.save(scriptArgs[1], "compress");
JS

row() {
  local job=$1 ours=$2 peer=$3 peerName=$4
  printf '%-28s %8ss %8ss  %-22s %6.2f\n' "$job" "$ours" "$peer" "$peerName" "$(echo "$ours / $peer" | bc -l)"
}

printf '%-28s %9s %9s  %-22s %6s\n' "job" "pvpdf" "peer" "peer tool" "ratio"
ours=$(median "$pvpdf" merge "$data/a500.pdf" "$data/b500.pdf" -o "$out/m.pdf")
row "merge 500+500" "$ours" "$(median mutool merge -o "$out/m2.pdf" "$data/a500.pdf" "$data/b500.pdf")" "mutool merge"
row "merge 500+500" "$ours" "$(median qpdf --object-streams=generate --empty --pages "$data/a500.pdf" "$data/b500.pdf" -- "$out/m3.pdf")" "qpdf --pages"

ours=$(median "$pvpdf" extract "$data/doc1000.pdf" -p 1-500 -o "$out/e.pdf")
row "extract 500 of 1000" "$ours" "$(median mutool merge -o "$out/e2.pdf" "$data/doc1000.pdf" 1-500)" "mutool merge"
row "extract 500 of 1000" "$ours" "$(median qpdf --object-streams=generate --empty --pages "$data/doc1000.pdf" 1-500 -- "$out/e3.pdf")" "qpdf --pages"

ours=$(median "$pvpdf" rotate "$data/doc1000.pdf" -a 90 -o "$out/r.pdf")
row "rotate 1000 pages" "$ours" "$(median mutool run "$out/rotate.js" "$data/doc1000.pdf" "$out/r2.pdf")" "mutool run (script)"
row "rotate 1000 pages" "$ours" "$(median qpdf --object-streams=generate --rotate=+90 "$data/doc1000.pdf" "$out/r3.pdf")" "qpdf --rotate"

ours=$(median "$pvpdf" render "$data/r-intro.pdf" -p 11 -w 1600 -o "$out/p.png")
row "render 1 page 1600px PNG" "$ours" "$(median mutool draw -w 1600 -o "$out/p2.png" "$data/r-intro.pdf" 11)" "mutool draw"

ours=$(median "$pvpdf" text "$data/a500.pdf" -o "$out/t.txt")
row "text of 500 pages" "$ours" "$(median mutool draw -F txt -o "$out/t2.txt" "$data/a500.pdf")" "mutool draw -F txt"
row "text of 500 pages" "$ours" "$(median pdftotext "$data/a500.pdf" "$out/t3.txt")" "pdftotext"

# The API server's extractive summary reads the text as `pvpdf text` does, then ranks every
# sentence; the peer is `pvpdf text` itself, timed next to it.
summarise="$build/server/ai/pv_ai_calibrate"
if [ -x "$summarise" ]; then
  ours=$(median "$summarise" summary "$data/a500.pdf")
  row "summarise 500 pages" "$ours" "$(median "$pvpdf" text "$data/a500.pdf" -o "$out/t.txt")" "pvpdf text"
fi

# The page marks rewrite the whole document; the peer is qpdf rewriting the same file, timed next
# to each of them so that both see the same load on the machine.
rewrite() { median qpdf --object-streams=generate "$data/doc1000.pdf" "$out/w2.pdf"; }
ours=$(median "$pvpdf" watermark "$data/doc1000.pdf" -t CONFIDENTIAL -o "$out/w.pdf")
row "watermark 1000 pages" "$ours" "$(rewrite)" "qpdf rewrite"
ours=$(median "$pvpdf" number "$data/doc1000.pdf" -o "$out/n.pdf")
row "page numbers 1000 pages" "$ours" "$(rewrite)" "qpdf rewrite"
ours=$(median "$pvpdf" bates "$data/doc1000.pdf" --prefix ABC -o "$out/b.pdf")
row "bates 1000 pages" "$ours" "$(rewrite)" "qpdf rewrite"
ours=$(median "$pvpdf" stamp "$data/doc1000.pdf" -t CONFIDENTIAL -o "$out/s.pdf")
row "stamp 1000 pages" "$ours" "$(rewrite)" "qpdf rewrite"

# mutool 1.21 cannot write JPEG (a .jpg name gets PNG data), so the peer renders the same pages
# at the same width to PNG.
ours=$(median "$pvpdf" compress "$data/text100.pdf" -o "$out/c.pdf")
row "compress light 100 pages" "$ours" "$(median mutool draw -w 1400 -o "$out/c-%d.png" "$data/text100.pdf")" "mutool draw 1400 PNG"

# Redacting one page of a manual should cost what drawing that page and copying the document
# cost; `pvpdf redact` also runs the check.
ours=$(median "$pvpdf" redact "$data/a500.pdf" --box 250:0.1,0.1,0.5,0.1 -o "$out/rd.pdf")
peer=$(median sh -c "mutool draw -r 144 -o '$out/rd.png' '$data/a500.pdf' 250 && '$pvpdf' extract '$data/a500.pdf' -p 1-500 -o '$out/rd2.pdf'")
row "redact 1 page of 500" "$ours" "$peer" "mutool draw+pvpdf extr."

# Fifty markup items (a signature picture among them) over a manual, against qpdf rewriting it.
"$pvpdf" render "$data/r-intro.pdf" -p 1 -w 260 -o "$out/sig.png" >/dev/null
sig=$(base64 -w0 "$out/sig.png")
{
  printf '['
  for i in $(seq 0 49); do
    [ "$i" -gt 0 ] && printf ','
    page=$((i * 10))
    case $((i % 5)) in
      0) printf '{"kind":"image","page":%d,"nx":0.6,"ny":0.8,"nw":0.26,"nh":0.08,"dataUrl":"data:image/png;base64,%s"}' "$page" "$sig" ;;
      1|2) printf '{"kind":"text","page":%d,"nx":0.1,"ny":0.05,"text":"Reviewed, see note %d","size":14,"color":"#e03131"}' "$page" "$i" ;;
      3) printf '{"kind":"highlight","page":%d,"color":"#ffd43b","size":14,"points":[{"nx":0.1,"ny":0.3},{"nx":0.7,"ny":0.3}]}' "$page" ;;
      *) printf '{"kind":"draw","page":%d,"color":"#e03131","size":2.2,"points":[{"nx":0.2,"ny":0.5},{"nx":0.3,"ny":0.52},{"nx":0.4,"ny":0.5}]}' "$page" ;;
    esac
  done
  printf ']'
} >"$out/records.json"
ours=$(median "$pvpdf" markup "$data/a500.pdf" --records "$out/records.json" -o "$out/mk.pdf")
row "markup 50 items 500 pages" "$ours" "$(median qpdf --object-streams=generate "$data/a500.pdf" "$out/mk2.pdf")" "qpdf rewrite"

# The edit layout of a 100-page manual against MuPDF's own structured text of it.
ours=$(median "$pvpdf" layout "$data/text100.pdf" -o "$out/layout.json")
row "edit layout 100 pages" "$ours" "$(median mutool draw -F stext -o "$out/stext.xml" "$data/text100.pdf")" "mutool draw -F stext"

# Twenty words retyped across a manual with the layout fonts the editor holds (from a layout
# saved once, untimed), against qpdf rewriting the same document.
"$pvpdf" layout "$data/a500.pdf" -o "$out/layout500.json"
python3 - "$out/layout500.json" "$out/fonts.json" >"$out/edits.json" <<'PY'
import json, sys
layout = json.load(open(sys.argv[1]))
json.dump(layout["fonts"], open(sys.argv[2], "w"))
edits = []
for page in range(0, 500, 25):
    words = layout["pages"][page]["words"]
    if words:
        w = dict(words[len(words) // 2], page=page, text="Retyped %d" % page)
        edits.append(w)
json.dump(edits, sys.stdout)
PY
ours=$(median "$pvpdf" edit "$data/a500.pdf" --edits "$out/edits.json" --fonts "$out/fonts.json" -o "$out/ed.pdf")
row "retype 20 words 500 pages" "$ours" "$(median qpdf --object-streams=generate "$data/a500.pdf" "$out/ed2.pdf")" "qpdf rewrite"

# Pictures: 12-megapixel photos and a 100-page form from make-bench-inputs.py. img2pdf embeds
# JPEG unchanged, as pvpdf does.
photos=("$data"/photos/photo-*.jpg)
ours=$(median "$pvpdf" images "${photos[@]:0:50}" -o "$out/i.pdf")
row "images 50 JPEG photos" "$ours" "$(median img2pdf -o "$out/i2.pdf" "${photos[@]:0:50}")" "img2pdf"
ours=$(median "$pvpdf" flatten "$data/form100.pdf" -o "$out/f.pdf")
row "flatten 100-page form" "$ours" "$(median qpdf --object-streams=generate --flatten-annotations=all --generate-appearances "$data/form100.pdf" "$out/f2.pdf")" "qpdf --flatten"

# Scan to PDF builds the PDF from the pages its clean-up made in the web view
# (tests/e2e/bench/clean_scan.mjs leaves them in cleaned-LOOK); the photos are landscape.
for look in colour bw; do
  pages=("$data/cleaned-$look"/photo-*)
  if [ ! -e "${pages[0]}" ]; then
    echo "scan $look: no cleaned pages (run tests/e2e/bench/clean_scan.mjs first)"
    continue
  fi
  ours=$(median "$pvpdf" images "${pages[@]}" --page match -o "$out/s.pdf")
  row "scan $look ${#pages[@]}, own size" "$ours" "$(median img2pdf -o "$out/s2.pdf" "${pages[@]}")" "img2pdf"
  ours=$(median "$pvpdf" images "${pages[@]}" --page a4 -o "$out/s.pdf")
  row "scan $look ${#pages[@]}, A4" "$ours" "$(median img2pdf --pagesize 'A4^T' --fit into --border 18pt -o "$out/s2.pdf" "${pages[@]}")" "img2pdf A4"
  peak=$(/usr/bin/time -f %M "$pvpdf" images "${pages[@]}" --page a4 -o "$out/s.pdf" 2>&1 >/dev/null | tail -n 1)
  echo "scan $look: pvpdf peak memory $((peak / 1024)) MB"
done

# For scale beside the web view's clean-up: libjpeg-turbo's own tools decoding a photo at half
# size and writing it again, natively (not our engine, which has no clean-up of its own).
ours=$(median bash -c "djpeg -scale 1/2 '${photos[0]}' | cjpeg -quality 82 >'$out/half.jpg'")
echo "native decode at half size and JPEG encode of one photo (djpeg | cjpeg): ${ours}s"

# Batch page numbers on 50 real manuals against 50 single runs, one after another; memory of the
# batch against the largest single run. The manuals repeat under names of their own.
mkdir -p "$out/manuals" "$out/numbered"
sources=(r-intro.pdf r-exts.pdf text100.pdf a500.pdf)
manuals=()
for i in $(seq 1 50); do
  manuals+=("$out/manuals/manual-$i.pdf")
  cp "$data/${sources[$((i % ${#sources[@]}))]}" "${manuals[-1]}"
done
singles() { for m in "${manuals[@]}"; do "$pvpdf" number "$m" -o "$out/single.pdf" || return 1; done; }
batchRuns=${BENCH_BATCH_RUNS:-3}
ours=$(runs=$batchRuns median "$pvpdf" batch page-numbers "${manuals[@]}" -d "$out/numbered" --replace)
row "batch page numbers 50 manuals" "$ours" "$(runs=$batchRuns median singles)" "50 x pvpdf number"
peak=$(/usr/bin/time -f %M "$pvpdf" batch page-numbers "${manuals[@]}" -d "$out/numbered" --replace 2>&1 >/dev/null | tail -n 1)
single=0
for source in "${sources[@]}"; do
  kb=$(/usr/bin/time -f %M "$pvpdf" number "$data/$source" -o "$out/single.pdf" 2>&1 >/dev/null | tail -n 1)
  ((kb > single)) && single=$kb
done
echo "batch page numbers: peak memory $((peak / 1024)) MB; largest single run $((single / 1024)) MB"
