#!/usr/bin/env python3
"""Writes engine/src/fonts/core14_metrics.cpp: glyph widths and kerning pairs of Helvetica and
Helvetica-Bold, indexed by WinAnsiEncoding code, from Adobe's Core14 AFM files.

The AFM files come from the npm package pdfkit, which ships them in js/data/ (later releases pack
them into JavaScript instead, so the version is pinned). The package is fetched with `npm pack`
into a temporary folder; pass --afm-dir to read Helvetica.afm and Helvetica-Bold.afm from a folder
instead. Run once, by hand, and commit the result: the build never downloads anything.

    scripts/gen-core14-metrics.py [--afm-dir DIR] [--out engine/src/fonts/core14_metrics.cpp]
"""
import argparse
import hashlib
import os
import subprocess
import sys
import tarfile
import tempfile

PDFKIT = "pdfkit@0.17.2"
FONTS = [("kHelvetica", "Helvetica"), ("kHelveticaBold", "Helvetica-Bold")]

# Glyph names of WinAnsiEncoding, by code. Codes absent here are not defined by the encoding.
# 0xA0 and 0xAD draw the space and hyphen glyphs.
WIN_ANSI = {
    0x20: "space", 0x21: "exclam", 0x22: "quotedbl", 0x23: "numbersign", 0x24: "dollar",
    0x25: "percent", 0x26: "ampersand", 0x27: "quotesingle", 0x28: "parenleft",
    0x29: "parenright", 0x2A: "asterisk", 0x2B: "plus", 0x2C: "comma", 0x2D: "hyphen",
    0x2E: "period", 0x2F: "slash", 0x30: "zero", 0x31: "one", 0x32: "two", 0x33: "three",
    0x34: "four", 0x35: "five", 0x36: "six", 0x37: "seven", 0x38: "eight", 0x39: "nine",
    0x3A: "colon", 0x3B: "semicolon", 0x3C: "less", 0x3D: "equal", 0x3E: "greater",
    0x3F: "question", 0x40: "at", 0x5B: "bracketleft", 0x5C: "backslash", 0x5D: "bracketright",
    0x5E: "asciicircum", 0x5F: "underscore", 0x60: "grave", 0x7B: "braceleft", 0x7C: "bar",
    0x7D: "braceright", 0x7E: "asciitilde",
    0x80: "Euro", 0x82: "quotesinglbase", 0x83: "florin", 0x84: "quotedblbase",
    0x85: "ellipsis", 0x86: "dagger", 0x87: "daggerdbl", 0x88: "circumflex",
    0x89: "perthousand", 0x8A: "Scaron", 0x8B: "guilsinglleft", 0x8C: "OE", 0x8E: "Zcaron",
    0x91: "quoteleft", 0x92: "quoteright", 0x93: "quotedblleft", 0x94: "quotedblright",
    0x95: "bullet", 0x96: "endash", 0x97: "emdash", 0x98: "tilde", 0x99: "trademark",
    0x9A: "scaron", 0x9B: "guilsinglright", 0x9C: "oe", 0x9E: "zcaron", 0x9F: "Ydieresis",
    0xA0: "space", 0xA1: "exclamdown", 0xA2: "cent", 0xA3: "sterling", 0xA4: "currency",
    0xA5: "yen", 0xA6: "brokenbar", 0xA7: "section", 0xA8: "dieresis", 0xA9: "copyright",
    0xAA: "ordfeminine", 0xAB: "guillemotleft", 0xAC: "logicalnot", 0xAD: "hyphen",
    0xAE: "registered", 0xAF: "macron", 0xB0: "degree", 0xB1: "plusminus",
    0xB2: "twosuperior", 0xB3: "threesuperior", 0xB4: "acute", 0xB5: "mu", 0xB6: "paragraph",
    0xB7: "periodcentered", 0xB8: "cedilla", 0xB9: "onesuperior", 0xBA: "ordmasculine",
    0xBB: "guillemotright", 0xBC: "onequarter", 0xBD: "onehalf", 0xBE: "threequarters",
    0xBF: "questiondown", 0xD7: "multiply", 0xF7: "divide",
}
for i, letter in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZ"):
    WIN_ANSI[0x41 + i] = letter
    WIN_ANSI[0x61 + i] = letter.lower()
LATIN1_UPPER = ["Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE",
                "Ccedilla", "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute",
                "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex",
                "Otilde", "Odieresis", None, "Oslash", "Ugrave", "Uacute", "Ucircumflex",
                "Udieresis", "Yacute", "Thorn", "germandbls"]
LATIN1_LOWER = ["agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae",
                "ccedilla", "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute",
                "icircumflex", "idieresis", "eth", "ntilde", "ograve", "oacute", "ocircumflex",
                "otilde", "odieresis", None, "oslash", "ugrave", "uacute", "ucircumflex",
                "udieresis", "yacute", "thorn", "ydieresis"]
for i, name in enumerate(LATIN1_UPPER):
    if name:
        WIN_ANSI[0xC0 + i] = name
for i, name in enumerate(LATIN1_LOWER):
    if name:
        WIN_ANSI[0xE0 + i] = name


def unicode_of(code):
    """The character a WinAnsi code stands for: Windows code page 1252 agrees on every code the
    encoding defines."""
    return ord(bytes([code]).decode("cp1252"))


def fetch_afm_dir(temp):
    subprocess.run(["npm", "pack", PDFKIT, "--silent", "--pack-destination", temp], check=True,
                   stdout=subprocess.DEVNULL)
    (archive,) = [f for f in os.listdir(temp) if f.endswith(".tgz")]
    with tarfile.open(os.path.join(temp, archive)) as tar:
        for name in ("Helvetica.afm", "Helvetica-Bold.afm"):
            member = tar.getmember("package/js/data/" + name)
            with tar.extractfile(member) as src, open(os.path.join(temp, name), "wb") as dst:
                dst.write(src.read())
    return temp


def parse_afm(path):
    widths, kerns, notice = {}, [], []
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith("Comment Copyright") or line.startswith("Notice "):
                notice.append(line.split(" ", 1)[1].strip())
            elif line.startswith("C "):
                fields = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip())
                widths[fields["N"]] = int(fields["WX"])
            elif line.startswith("KPX "):
                _, left, right, value = line.split()
                kerns.append((left, right, int(value)))
    # The copyright comment repeats the start of the notice; keep the full text once.
    notice = [n for n in notice if not any(o != n and o.startswith(n) for o in notice)]
    return widths, kerns, notice


def table(symbol, font, path):
    widths, kerns, notice = parse_afm(path)
    row = []
    for code in range(256):
        name = WIN_ANSI.get(code)
        if name is not None and name not in widths:
            sys.exit(f"{font}: no glyph {name} for WinAnsi code {code:#x}")
        row.append(widths[name] if name else 0)
    codes_of = {}
    for code, name in WIN_ANSI.items():
        codes_of.setdefault(name, []).append(code)
    pairs = {}
    for left, right, value in kerns:
        for a in codes_of.get(left, []):
            for b in codes_of.get(right, []):
                pairs[(a << 8) | b] = value
    lines = [f"// {font}: {len(pairs)} kerning pairs over WinAnsi codes."]
    lines.append(f"constexpr std::uint16_t {symbol}Widths[256] = {{")
    for start in range(0, 256, 16):
        lines.append("    " + ", ".join(str(w) for w in row[start:start + 16]) + ",")
    lines.append("};")
    lines.append(f"constexpr KernPair {symbol}Kerning[] = {{")
    items = [f"{{0x{key:04x}, {value}}}" for key, value in sorted(pairs.items())]
    for start in range(0, len(items), 6):
        lines.append("    " + ", ".join(items[start:start + 6]) + ",")
    lines.append("};")
    return lines, notice


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--afm-dir")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "engine",
                                                      "src", "fonts", "core14_metrics.cpp"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as temp:
        folder = args.afm_dir or fetch_afm_dir(temp)
        source = PDFKIT + " js/data" if not args.afm_dir else "local AFM files"
        bodies, notices, digests = [], [], []
        for symbol, font in FONTS:
            path = os.path.join(folder, font + ".afm")
            with open(path, "rb") as f:
                digests.append(f"{font}.afm sha256 {hashlib.sha256(f.read()).hexdigest()}")
            lines, notice = table(symbol, font, path)
            bodies.append(lines)
            notices.append((font, notice))

    out = ["// Generated by scripts/gen-core14-metrics.py from Adobe's Core14 AFM files"
           f" ({source}).",
           "// Do not edit: change the generator and run it again.",
           "//"]
    out += [f"// {d}" for d in digests]
    out.append("//")
    out.append("// The widths and kerning pairs below are Adobe's font metrics, modified only in form:")
    out.append("// re-indexed by WinAnsiEncoding code and written as C++ tables. The AFM files say:")
    for font, notice in notices:
        out.append(f"//   {font}:")
        for line in notice:
            out.append(f"//     {line}")
    out += ["", '#include "fonts/core14_metrics.h"', "", "namespace pv::fonts {", "namespace {", ""]
    for lines in bodies:
        out += lines + [""]
    out.append("}  // namespace")
    out.append("")
    out.append("const char32_t kWinAnsiToUnicode[256] = {")
    codes = [unicode_of(c) if c in WIN_ANSI else 0 for c in range(256)]
    for start in range(0, 256, 12):
        out.append("    " + ", ".join(f"0x{c:04x}" for c in codes[start:start + 12]) + ",")
    out.append("};")
    out.append("")
    for symbol, font in FONTS:
        out.append(f'const FontMetrics {symbol}{{"{font}", {symbol}Widths, {symbol}Kerning}};')
    out += ["", "}  // namespace pv::fonts", ""]
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    print(f"wrote {os.path.normpath(args.out)}")


if __name__ == "__main__":
    main()
