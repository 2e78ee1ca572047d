#!/usr/bin/env python3
"""Makes the benchmarks' pictures and form: 12-megapixel photos of a page (paper shading, grain
and lines of dark "ink", each photo different) as JPEG through cjpeg, and a 100-page form with
eight fields a page. Usage: make-bench-inputs.py OUT_DIR PHOTOS"""
import os
import subprocess
import sys

WIDTH, HEIGHT = 4000, 3000


def photo(path):
    # Grain: random bytes, folded into a small range by one translate per row whose table also
    # carries the row's share of the paper's shading (lighter at the top, darker at the bottom).
    grain = os.urandom(WIDTH * 3)
    seed = os.urandom(HEIGHT)
    rows = []
    for y in range(HEIGHT):
        base = 215 - (y * 50) // HEIGHT
        table = bytes(min(255, base + (n % 32)) for n in range(256))
        row = bytearray(grain[(seed[y] * 37) % (WIDTH * 3 // 2):] + grain)[: WIDTH * 3]
        row = bytearray(row.translate(table))
        # Lines of ink: dark runs in the text rows, their lengths varying with the seed.
        if 300 <= y < HEIGHT - 300 and (y // 12) % 5 < 2:
            x = 400
            while x < WIDTH - 400:
                run = 40 + seed[(x + y) % HEIGHT] % 160
                end = min(x + run, WIDTH - 400)
                row[x * 3 : end * 3] = bytes(row[x * 3 : end * 3]).translate(
                    bytes(n // 6 for n in range(256))
                )
                x = end + 20 + seed[(x * 7) % HEIGHT] % 40
        rows.append(bytes(row))
    ppm = b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT) + b"".join(rows)
    subprocess.run(["cjpeg", "-quality", "90", "-outfile", path], input=ppm, check=True)


def obj_stream(dictionary, data):
    return b"<< %s /Length %d >>\nstream\n%s\nendstream" % (dictionary, len(data), data)


def form(path, pages=100, per_page=8):
    # Objects: 1 catalog, 2 page tree, 3 font, then per page: the page, its content, its fields.
    objects = {3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}
    kids, fields = [], []
    number = 4
    for p in range(pages):
        page, content = number, number + 1
        number += 2
        annots = []
        lines = []
        for f in range(per_page):
            y = 740 - f * 80
            lines.append(b"BT /Helv 11 Tf 40 %d Td (Question %d.%d) Tj ET" % (y + 25, p + 1, f + 1))
            value = b"Answer %d.%d" % (p + 1, f + 1)
            objects[number] = (
                b"<< /FT /Tx /T (q%d_%d) /V (%s) /Subtype /Widget /F 4 /Rect [40 %d 400 %d] "
                b"/P %d 0 R /DA (/Helv 11 Tf 0 g) >>" % (p + 1, f + 1, value, y, y + 20, page)
            )
            annots.append(number)
            fields.append(number)
            number += 1
        objects[page] = (
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
            b"/Resources << /Font << /Helv 3 0 R >> >> /Annots [%s] >>"
            % (content, b" ".join(b"%d 0 R" % a for a in annots))
        )
        objects[content] = obj_stream(b"", b"\n".join(lines))
        kids.append(page)
    objects[1] = (
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] /NeedAppearances true "
        b"/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >> >> >>"
        % b" ".join(b"%d 0 R" % f for f in fields)
    )
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % k for k in kids),
        pages,
    )
    out = bytearray(b"%PDF-1.7\n")
    offsets = {}
    for n in sorted(objects):
        offsets[n] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (n, objects[n])
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (number)
    for n in range(1, number):
        out += b"%010d 00000 n \n" % offsets[n]
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (number, xref)
    draft = path + ".draft"
    with open(draft, "wb") as f:
        f.write(out)
    # qpdf draws the appearances, as a form from elsewhere would have them.
    subprocess.run(["qpdf", "--generate-appearances", draft, path], check=True)
    os.remove(draft)


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    os.makedirs(os.path.join(out, "photos"), exist_ok=True)
    for i in range(1, count + 1):
        path = os.path.join(out, "photos", "photo-%02d.jpg" % i)
        if not os.path.exists(path):
            photo(path)
    if not os.path.exists(os.path.join(out, "form100.pdf")):
        form(os.path.join(out, "form100.pdf"))


if __name__ == "__main__":
    main()
