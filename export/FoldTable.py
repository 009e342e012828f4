#!/usr/bin/python3
"""Writes FoldTable.cpp beside this script: the folding table and the combining
classes that file-name folding uses. Run it by hand with Debian 12's Python
(/usr/bin/python3, Unicode 14.0) and commit what it writes; the build reads no
Unicode data.

An entry maps a code point of U+0080..U+058F, U+1E00..U+1FFF or U+2100..U+214F
to its full canonical decomposition with every code point of it replaced by its
full case folding (statuses C and F, not the Turkic one), U+0345 kept as it
is; code points that map to themselves have no entry.
"""

import os
import sys
import unicodedata

RANGES = [(0x0080, 0x058F), (0x1E00, 0x1FFF), (0x2100, 0x214F)]
EXPECTED_ENTRIES = 1112
WIDTH = 4


def folded(cp):
    decomposed = unicodedata.normalize("NFD", chr(cp))
    # str.casefold is the full case folding of CaseFolding.txt (C + F).
    return "".join(c if c == "\u0345" else c.casefold() for c in decomposed)


def entries():
    rows = []
    for first, last in RANGES:
        for cp in range(first, last + 1):
            out = folded(cp)
            if out != chr(cp):
                values = [ord(c) for c in out]
                if len(values) > WIDTH or max(values) > 0xFFFF:
                    sys.exit("U+%04X folds to more than the table holds" % cp)
                rows.append((cp, values + [0] * (WIDTH - len(values))))
    if len(rows) != EXPECTED_ENTRIES:
        sys.exit("%d entries, not %d: another Unicode version?" % (len(rows), EXPECTED_ENTRIES))
    return rows


def main():
    rows = entries()
    classes = [unicodedata.combining(chr(cp)) for cp in range(0x0300, 0x0370)]
    lines = [
        "// Written by FoldTable.py from Python %s's Unicode %s data; do not edit."
        % (sys.version.split()[0], unicodedata.unidata_version),
        '#include "export/FoldTable.h"',
        "",
        "namespace tarn::exportplan::detail {",
        "",
        "const FoldEntry kFoldTable[kFoldTableSize] = {",
    ]
    for cp, values in rows:
        lines.append("    {0x%04X, {%s}}," % (cp, ", ".join("0x%04X" % v for v in values)))
    lines += ["};", "", "const std::uint8_t kCombiningClass[kCombiningClassSize] = {"]
    for i in range(0, len(classes), 16):
        lines.append("    " + ", ".join(str(c) for c in classes[i:i + 16]) + ",")
    lines += ["};", "", "} // namespace tarn::exportplan::detail", ""]
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "FoldTable.cpp")
    with open(target, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
