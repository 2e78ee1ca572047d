#!/usr/bin/env bash
# pvpdf from the shell, as users script it: results, messages and exit codes.
set -uo pipefail
pvpdf=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION EXPECTED-EXIT COMMAND...
  local what=$1 expected=$2
  shift 2
  "$@" >"$work/out" 2>"$work/err"
  local status=$?
  if [ "$status" != "$expected" ]; then
    echo "FAIL: $what: exit $status, expected $expected; $(cat "$work/err")"
    failures=$((failures + 1))
  fi
}
has() {  # has DESCRIPTION TEXT FILE
  grep -qF -- "$2" "$3" || { echo "FAIL: $1: no \"$2\" in $(cat "$3")"; failures=$((failures + 1)); }
}

for i in 1 2 3; do
  printf '%%%%MediaBox 0 0 300 200\n%%%%Font Helv Helvetica\nBT /Helv 20 Tf 30 120 Td (page %s needle) Tj ET\n' "$i" >"$work/p$i.txt"
done
mutool create -o "$work/doc.pdf" "$work/p1.txt" "$work/p2.txt" "$work/p3.txt"
echo "not a pdf" >"$work/junk.pdf"

check "info" 0 "$pvpdf" info "$work/doc.pdf"
has "info" "pages: 3" "$work/out"
check "merge" 0 "$pvpdf" merge "$work/doc.pdf" "$work/doc.pdf" -o "$work/merged.pdf"
[ "$(qpdf --show-npages "$work/merged.pdf")" = 6 ] || { echo "FAIL: merge page count"; failures=$((failures + 1)); }
check "render a picture" 0 "$pvpdf" render "$work/doc.pdf" -p 1 -w 50 -o "$work/pic-%d.png"
check "images" 0 "$pvpdf" images "$work/pic-1.png" "$work/pic-1.png" -a 90 -o "$work/pictures.pdf"
[ "$(qpdf --show-npages "$work/pictures.pdf")" = 2 ] || { echo "FAIL: images page count"; failures=$((failures + 1)); }
check "scans on A4" 0 "$pvpdf" images "$work/pic-1.png" --page a4 -o "$work/scans.pdf"
check "scans on A4 info" 0 "$pvpdf" info "$work/scans.pdf"
has "a landscape A4 page for a wide picture" "page 1: 841.89 x 595.28 pt" "$work/out"
check "scans of their own size" 0 "$pvpdf" images "$work/pic-1.png" --page match -o "$work/scans.pdf"
check "scans of their own size info" 0 "$pvpdf" info "$work/scans.pdf"
has "a page as large as the picture" "page 1: 50.00 x" "$work/out"
check "an unknown page size" 2 "$pvpdf" images "$work/pic-1.png" --page letter -o "$work/x.pdf"
cp "$work/junk.pdf" "$work/junk.png"
check "a file that is no image" 1 "$pvpdf" images "$work/junk.png" -o "$work/x.pdf"
check "extract" 0 "$pvpdf" extract "$work/doc.pdf" -p "3, 1" -o "$work/two.pdf"
check "extracted text" 0 "$pvpdf" text "$work/two.pdf"
has "extract keeps ascending order" "page 1 needle" "$work/out"
[ "$(grep -n needle "$work/out" | head -1)" = "1:page 1 needle" ] || { echo "FAIL: extract order"; failures=$((failures + 1)); }
check "rotate some pages" 0 "$pvpdf" rotate "$work/doc.pdf" -a 90 -p 2 -o "$work/rot.pdf"
check "rotated info" 0 "$pvpdf" info "$work/rot.pdf"
has "page 2 turned" "page 2: 200.00 x 300.00 pt" "$work/out"
check "find" 0 "$pvpdf" find "$work/doc.pdf" NEEDLE
[ "$(wc -l <"$work/out")" = 3 ] || { echo "FAIL: find count"; failures=$((failures + 1)); }
check "render" 0 "$pvpdf" render "$work/doc.pdf" -p 2 -w 150 -o "$work/p-%d.png"
[ -s "$work/p-2.png" ] || { echo "FAIL: render wrote no p-2.png"; failures=$((failures + 1)); }
check "reverse" 0 "$pvpdf" reverse "$work/doc.pdf" -o "$work/rev.pdf"
qpdf --check "$work/rev.pdf" >/dev/null || { echo "FAIL: reverse output fails qpdf --check"; failures=$((failures + 1)); }

sound() {  # sound DESCRIPTION FILE
  qpdf --check "$2" >/dev/null 2>&1 || { echo "FAIL: $1: $2 fails qpdf --check"; failures=$((failures + 1)); }
}
check "watermark" 0 "$pvpdf" watermark "$work/doc.pdf" -t "Café draft" -o "$work/wm.pdf"
sound "watermark" "$work/wm.pdf"
check "watermarked text" 0 "$pvpdf" text "$work/wm.pdf"
has "watermark drawn" "Café draft" "$work/out"
has "page text kept" "page 3 needle" "$work/out"
check "number" 0 "$pvpdf" number "$work/doc.pdf" -o "$work/num.pdf"
sound "number" "$work/num.pdf"
check "numbered text" 0 "$pvpdf" text "$work/num.pdf"
has "page numbers" "2 / 3" "$work/out"
check "bates" 0 "$pvpdf" bates "$work/doc.pdf" --prefix " INV-" --digits 4 --start 9 -o "$work/bates.pdf"
has "bates tells where the next file continues" "next: 12" "$work/out"
sound "bates" "$work/bates.pdf"
check "bates text" 0 "$pvpdf" text "$work/bates.pdf"
has "bates labels" "INV-0011" "$work/out"
check "stamp" 0 "$pvpdf" stamp "$work/doc.pdf" -t "draft copy" -o "$work/stamp.pdf"
sound "stamp" "$work/stamp.pdf"
check "stamp text" 0 "$pvpdf" text "$work/stamp.pdf"
has "stamp in capitals" "DRAFT COPY" "$work/out"
check "crop" 0 "$pvpdf" crop "$work/doc.pdf" --box 0.1,0.1,0.5,0.25 -p 2 -o "$work/crop.pdf"
sound "crop" "$work/crop.pdf"
check "cropped info" 0 "$pvpdf" info "$work/crop.pdf"
has "page 2 cropped" "page 2: 150.00 x 50.00 pt" "$work/out"
has "page 1 untouched" "page 1: 300.00 x 200.00 pt" "$work/out"
check "compress" 0 "$pvpdf" compress "$work/rot.pdf" -o "$work/small.pdf"
sound "compress" "$work/small.pdf"
check "compressed info" 0 "$pvpdf" info "$work/small.pdf"
has "the turned page is upright at its shown size" "page 2: 200.00 x 300.00 pt" "$work/out"
check "compressed text" 0 "$pvpdf" find "$work/small.pdf" needle
[ ! -s "$work/out" ] || { echo "FAIL: compressed pages still hold text"; failures=$((failures + 1)); }
check "compress strong" 0 "$pvpdf" compress "$work/doc.pdf" --strong -o "$work/smaller.pdf"
check "compress light" 0 "$pvpdf" compress "$work/doc.pdf" -o "$work/light.pdf"
[ "$(stat -c %s "$work/smaller.pdf")" -lt "$(stat -c %s "$work/light.pdf")" ] || { echo "FAIL: --strong is not smaller"; failures=$((failures + 1)); }

# Text and find in an encrypted file, with the term trimmed as the app's find bar trims it
# (spaces, a tab and a no-break space here).
qpdf --encrypt "user pw" "owner pw" 256 -- "$work/doc.pdf" "$work/locked.pdf"
check "text without the password" 1 "$pvpdf" text "$work/locked.pdf"
has "the password is asked for" "give --password" "$work/err"
check "text with the password" 0 "$pvpdf" text "$work/locked.pdf" --password "user pw"
has "encrypted text read" "page 2 needle" "$work/out"
check "find with the password" 0 "$pvpdf" find "$work/locked.pdf" $' \tneedle\xc2\xa0 ' --password "user pw"
[ "$(wc -l <"$work/out")" = 3 ] || { echo "FAIL: trimmed find in an encrypted file: $(cat "$work/out")"; failures=$((failures + 1)); }
check "find with a wrong password" 1 "$pvpdf" find "$work/locked.pdf" needle --password nope
has "a wrong password is named" "incorrect password" "$work/err"

# A few kilobytes of forms, each drawing the next eight times, 16 deep: endless text. The
# objects are written without a cross-reference table, which qpdf then adds.
{
  printf '%%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n'
  printf '2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n'
  printf '3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /X 10 0 R >> >> /Contents 4 0 R >> endobj\n'
  printf '4 0 obj << /Length 5 >> stream\n/X Do\nendstream endobj\n'
  printf '5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n'
  for level in $(seq 10 24); do
    printf '%d 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /X %d 0 R >> >> /Length 80 >> stream\n' "$level" $((level + 1))
    printf 'q /X Do Q %.0s' 1 2 3 4 5 6 7 8
    printf '\nendstream endobj\n'
  done
  printf '25 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font << /F 5 0 R >> >> /Length 33 >> stream\n'
  printf 'BT /F 10 Tf 10 10 Td (deep) Tj ET\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%%%EOF\n'
} >"$work/nested-raw.pdf"
qpdf "$work/nested-raw.pdf" "$work/nested-forms.pdf" 2>/dev/null
[ -s "$work/nested-forms.pdf" ] || { echo "FAIL: the nested-forms fixture was not made"; failures=$((failures + 1)); }
check "endless text stops at the limit" 1 "$pvpdf" text "$work/nested-forms.pdf" --time-limit 1
has "the limit is named" "longer than the time limit" "$work/err"
check "endless find stops at the limit" 1 "$pvpdf" find "$work/nested-forms.pdf" deep --time-limit 1
check "negative time limit" 2 "$pvpdf" text "$work/doc.pdf" --time-limit -1

# Output files: written through a fresh temporary name (a link planted at a predictable one
# redirects nothing), permissions kept, links kept pointing at the file they name, nothing
# left behind when the write fails.
mkdir "$work/outputs"
echo "someone else's data" >"$work/victim"
ln -s "$work/victim" "$work/outputs/result.pdf.pvpdf-tmp"
echo "old" >"$work/outputs/result.pdf"
chmod 600 "$work/outputs/result.pdf"
check "write over a private file" 0 "$pvpdf" reverse "$work/doc.pdf" -o "$work/outputs/result.pdf"
[ "$(cat "$work/victim")" = "someone else's data" ] || { echo "FAIL: a planted link redirected the write"; failures=$((failures + 1)); }
[ "$(stat -c %a "$work/outputs/result.pdf")" = 600 ] || { echo "FAIL: the output lost its mode 600"; failures=$((failures + 1)); }
sound "written over a private file" "$work/outputs/result.pdf"
rm "$work/outputs/result.pdf.pvpdf-tmp"
ln -s result.pdf "$work/outputs/link.pdf"
check "write through a link" 0 "$pvpdf" extract "$work/doc.pdf" -p 2 -o "$work/outputs/link.pdf"
[ -L "$work/outputs/link.pdf" ] || { echo "FAIL: the link given as output was replaced"; failures=$((failures + 1)); }
[ "$(qpdf --show-npages "$work/outputs/result.pdf")" = 1 ] || { echo "FAIL: the linked file was not replaced"; failures=$((failures + 1)); }
[ "$(stat -c %a "$work/outputs/result.pdf")" = 600 ] || { echo "FAIL: the linked file lost its mode 600"; failures=$((failures + 1)); }
# A file size limit makes the write fail part-way, as a full disk would.
(trap '' XFSZ; ulimit -f 0; "$pvpdf" merge "$work/doc.pdf" "$work/doc.pdf" -o "$work/outputs/result.pdf") >"$work/outputs.log" 2>&1
status=$?
[ "$status" = 1 ] || { echo "FAIL: a failed write exited $status: $(cat "$work/outputs.log")"; failures=$((failures + 1)); }
[ "$(ls -A "$work/outputs" | tr '\n' ' ')" = "link.pdf result.pdf " ] || { echo "FAIL: a failed write left $(ls -A "$work/outputs")"; failures=$((failures + 1)); }
[ "$(qpdf --show-npages "$work/outputs/result.pdf")" = 1 ] || { echo "FAIL: a failed write damaged the previous file"; failures=$((failures + 1)); }

# Markup from a records file, and redaction with its check.
cat >"$work/records.json" <<'JSON'
[{"id": "m1", "kind": "text", "page": 1, "nx": 0.1, "ny": 0.1, "text": "Approved", "size": 14,
  "color": "#e03131", "family": "times"},
 {"kind": "highlight", "page": 0, "color": "#ffd43b", "size": 20,
  "points": [{"nx": 0.1, "ny": 0.4}, {"nx": 0.6, "ny": 0.4}]}]
JSON
check "markup" 0 "$pvpdf" markup "$work/doc.pdf" --records "$work/records.json" -o "$work/marked.pdf"
sound "markup" "$work/marked.pdf"
check "marked-up text" 0 "$pvpdf" text "$work/marked.pdf"
has "markup text written" "Approved" "$work/out"
check "markup without records" 2 "$pvpdf" markup "$work/doc.pdf" -o "$work/x.pdf"
echo '[{"kind": "box", "page": 0}]' >"$work/bad.json"
check "markup of an unknown kind" 1 "$pvpdf" markup "$work/doc.pdf" --records "$work/bad.json" -o "$work/x.pdf"
check "layout" 0 "$pvpdf" layout "$work/doc.pdf"
has "layout lists the words" '"text":"needle"' "$work/out"
has "layout lists the fonts" '"fonts":{"Helvetica":{' "$work/out"
# Retype page 1's "needle" from its own entry in the layout.
word=$(grep -o '{[^{}]*"text":"needle"[^{}]*}' "$work/out" | head -n 1)
echo "[${word/\"text\":\"needle\"/\"text\":\"thread\",\"page\":0}]" >"$work/edits.json"
check "edit" 0 "$pvpdf" edit "$work/doc.pdf" --edits "$work/edits.json" -o "$work/edited.pdf"
sound "edit" "$work/edited.pdf"
check "edited text" 0 "$pvpdf" text "$work/edited.pdf"
has "the new word is text" "thread" "$work/out"
[ "$(grep -c needle "$work/out")" = 2 ] || { echo "FAIL: page 1 still shows needle"; failures=$((failures + 1)); }
check "edit without edits" 2 "$pvpdf" edit "$work/doc.pdf" -o "$work/x.pdf"
echo '[{"page": 0}]' >"$work/bad-edits.json"
check "edit records without their fields" 1 "$pvpdf" edit "$work/doc.pdf" --edits "$work/bad-edits.json" -o "$work/x.pdf"
check "redact" 0 "$pvpdf" redact "$work/doc.pdf" --box 2:0.05,0.3,0.5,0.2 -o "$work/redacted.pdf"
has "redact reports the check" "text spans left: 0" "$work/out"
sound "redact" "$work/redacted.pdf"
check "redacted text" 0 "$pvpdf" text "$work/redacted.pdf"
has "page 1 keeps its text" "page 1 needle" "$work/out"
grep -q "page 2 needle" "$work/out" && { echo "FAIL: page 2 still has its text"; failures=$((failures + 1)); }
check "redact without a page" 2 "$pvpdf" redact "$work/doc.pdf" --box 0.1,0.1,0.2,0.2 -o "$work/x.pdf"
check "redact page 0" 2 "$pvpdf" redact "$work/doc.pdf" --box 0:0.1,0.1,0.2,0.2 -o "$work/x.pdf"
# Forms and details: a text field and a check box, written by hand and rebuilt by qpdf.
{
  printf '%%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 6 0 R >> >> >> >> endobj\n'
  printf '2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n'
  printf '3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R 5 0 R] >> endobj\n'
  printf '4 0 obj << /FT /Tx /T (name) /V (Ann) /Subtype /Widget /Rect [20 150 220 170] /P 3 0 R /DA (/Helv 12 Tf 0 g) >> endobj\n'
  printf '5 0 obj << /FT /Btn /T (agree) /V /Off /AS /Off /Subtype /Widget /Rect [20 100 36 116] /P 3 0 R /AP << /N << /Yes 7 0 R /Off 7 0 R >> >> >> endobj\n'
  printf '6 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n'
  printf '7 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 16 16] /Length 15 >> stream\n3 3 10 10 re f\nendstream endobj\n'
  printf 'trailer << /Root 1 0 R >>\n%%%%EOF\n'
} >"$work/form-raw.pdf"
qpdf --warning-exit-0 --no-warn "$work/form-raw.pdf" "$work/form.pdf"
check "form lists the fields" 0 "$pvpdf" form "$work/form.pdf"
has "text field listed" '"value": "Ann"' "$work/out"
has "check box listed" '"checked": false' "$work/out"
check "form fill" 0 "$pvpdf" form "$work/form.pdf" --fill name=Bea --fill agree=yes -o "$work/filled.pdf"
sound "form fill" "$work/filled.pdf"
check "filled form lists the values" 0 "$pvpdf" form "$work/filled.pdf"
has "text filled" '"value": "Bea"' "$work/out"
has "box checked" '"checked": true' "$work/out"
check "fill an unknown field" 1 "$pvpdf" form "$work/form.pdf" --fill nobody=1 -o "$work/x.pdf"
check "a check box takes yes or no" 2 "$pvpdf" form "$work/form.pdf" --fill agree=maybe -o "$work/x.pdf"
check "flatten" 0 "$pvpdf" flatten "$work/filled.pdf" -o "$work/flat.pdf"
has "flatten counts the fields" "fields: 2" "$work/out"
sound "flatten" "$work/flat.pdf"
check "flattened text" 0 "$pvpdf" text "$work/flat.pdf"
has "the value stays visible" "Bea" "$work/out"
check "flatten without fields" 1 "$pvpdf" flatten "$work/flat.pdf" -o "$work/x.pdf"
check "meta set" 0 "$pvpdf" meta "$work/doc.pdf" --set "title=Fête d'été" --set author=Ann -o "$work/meta.pdf"
sound "meta set" "$work/meta.pdf"
check "meta after set" 0 "$pvpdf" meta "$work/meta.pdf"
has "title set" "title: Fête d'été" "$work/out"
has "author set" "author: Ann" "$work/out"
check "meta strip, then set" 0 "$pvpdf" meta "$work/meta.pdf" --strip --set title=Kept -o "$work/stripped.pdf"
check "meta after strip" 0 "$pvpdf" meta "$work/stripped.pdf"
grep -qx "author: " "$work/out" || { echo "FAIL: the strip kept the author"; failures=$((failures + 1)); }
has "title set after the strip" "title: Kept" "$work/out"
check "meta key unknown" 2 "$pvpdf" meta "$work/doc.pdf" --set colour=red -o "$work/x.pdf"
check "deep without strip" 2 "$pvpdf" meta "$work/doc.pdf" --deep -o "$work/x.pdf"
# Batch: three files of 3, 5 and 2 pages, two of them named alike in different folders. Bates
# numbers run on from one file to the next; same-named inputs get outputs of their own.
mkdir -p "$work/batch/in" "$work/batch/old" "$work/batch/out"
mutool create -o "$work/batch/in/Contract.pdf" "$work/p1.txt" "$work/p2.txt" "$work/p3.txt"
mutool create -o "$work/batch/old/Contract.pdf" "$work/p1.txt" "$work/p2.txt" "$work/p3.txt" "$work/p1.txt" "$work/p2.txt"
mutool create -o "$work/batch/in/notes.PDF" "$work/p1.txt" "$work/p2.txt"
check "batch bates" 0 "$pvpdf" batch bates "$work/batch/in/Contract.pdf" "$work/batch/old/Contract.pdf" \
  "$work/batch/in/notes.PDF" -d "$work/batch/out" --prefix X --digits 4
[ "$(cat "$work/out")" = "$work/batch/out/Contract (bates).pdf
$work/batch/out/Contract (bates) (2).pdf
$work/batch/out/notes (bates).pdf" ] || { echo "FAIL: batch output names: $(cat "$work/out")"; failures=$((failures + 1)); }
labels() {  # labels FILE: the Bates labels on its pages, in page order
  "$pvpdf" text "$1" | grep -o 'X[0-9]\{4\}' | tr '\n' ' '
}
for expected in "Contract (bates).pdf:X0001 X0002 X0003 " \
  "Contract (bates) (2).pdf:X0004 X0005 X0006 X0007 X0008 " "notes (bates).pdf:X0009 X0010 "; do
  file=${expected%%:*}
  [ "$(labels "$work/batch/out/$file")" = "${expected#*:}" ] || { echo "FAIL: batch labels of $file: $(labels "$work/batch/out/$file")"; failures=$((failures + 1)); }
done
check "batch stamps a first time" 0 "$pvpdf" batch stamp "$work/batch/in/Contract.pdf" -d "$work/batch/out" -t draft
check "batch refuses to replace unasked" 1 "$pvpdf" batch stamp "$work/batch/in/Contract.pdf" -d "$work/batch/out"
has "batch names the file it would replace" "Contract (stamped).pdf" "$work/err"
check "batch replaces when asked" 0 "$pvpdf" batch stamp "$work/batch/in/Contract.pdf" -d "$work/batch/out" --replace
# An input that already bears the output's name is never written over.
cp "$work/batch/in/Contract.pdf" "$work/batch/out/Memo (reversed).pdf"
check "batch beside its input" 0 "$pvpdf" batch reverse "$work/batch/out/Memo (reversed).pdf" -d "$work/batch/out"
has "the input keeps its name" "Memo (reversed) (reversed).pdf" "$work/out"
check "batch flatten without fields" 1 "$pvpdf" batch flatten "$work/batch/in/notes.PDF" -d "$work/batch/out"
has "the file without fields is named" "notes.PDF has no form fields to flatten." "$work/err"
check "batch unknown operation" 2 "$pvpdf" batch shred "$work/doc.pdf" -d "$work/batch/out"
check "batch without a folder" 2 "$pvpdf" batch stamp "$work/doc.pdf"

check "help" 0 "$pvpdf" --help
has "help lists the page tools" "watermark FILE -t TEXT -o OUT" "$work/out"
check "no command" 2 "$pvpdf"
check "unknown option" 2 "$pvpdf" info --bogus "$work/doc.pdf"
check "merge without output" 2 "$pvpdf" merge "$work/doc.pdf"
check "bad angle" 2 "$pvpdf" rotate "$work/doc.pdf" -a 45 -o "$work/x.pdf"
check "page list naming no page" 2 "$pvpdf" extract "$work/doc.pdf" -p 9 -o "$work/x.pdf"
check "watermark without text" 2 "$pvpdf" watermark "$work/doc.pdf" -o "$work/x.pdf"
check "crop without a box" 2 "$pvpdf" crop "$work/doc.pdf" -o "$work/x.pdf"
check "crop box out of range" 2 "$pvpdf" crop "$work/doc.pdf" --box 0.1,0.1,1.5,0.5 -o "$work/x.pdf"
check "crop box of three numbers" 2 "$pvpdf" crop "$work/doc.pdf" --box 0.1,0.1,0.5 -o "$work/x.pdf"
check "crop to the whole page" 2 "$pvpdf" crop "$work/doc.pdf" --box 0,0,1,1 -o "$work/x.pdf"
check "bates digits out of range" 2 "$pvpdf" bates "$work/doc.pdf" --digits 13 -o "$work/x.pdf"
check "text outside WinAnsi" 1 "$pvpdf" stamp "$work/doc.pdf" -t "Ωmega" -o "$work/x.pdf"
has "the refused character is named" "U+03A9" "$work/err"
check "not a PDF" 1 "$pvpdf" merge "$work/junk.pdf" -o "$work/x.pdf"
has "not a PDF says so" "not a PDF, or damaged" "$work/err"
check "missing file" 1 "$pvpdf" info "$work/missing.pdf"
[ ! -e "$work/x.pdf" ] || { echo "FAIL: a failed command left an output file"; failures=$((failures + 1)); }

echo "pvpdf: $failures failed"
[ "$failures" = 0 ]
