#!/usr/bin/env bash
# Small HEX texts with every record type, every line end, lower-case digits,
# what may surround the records (a byte-order mark, blanks, a final Ctrl-Z,
# text after the end record) and the lines the reader must refuse. The first
# byte of each sample picks the size limit and the piece size the fuzzer
# uses.
set -euo pipefail
out="$1"
python3 - "$out" <<'PY'
import sys

out = sys.argv[1]


def rec(rtype, address, data, lower=False):
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, rtype]) + bytes(data)
    text = ":" + (body + bytes([(-sum(body)) & 0xFF])).hex().upper()
    return text.lower() if lower else text


def sample(name, limit_pick, lines, end="\r\n", tail=True):
    text = end.join(lines) + (end if tail else "")
    with open(f"{out}/{name}", "wb") as f:
        f.write(bytes([limit_pick]) + text.encode("latin-1"))


EOF = rec(1, 0, [])
sample("data", 8, [rec(0, 0, [1, 2, 3, 4]), rec(0, 4, list(range(16))), EOF])
sample("lf", 8, [rec(0, 0x100, [0xAA] * 8), EOF], end="\n")
sample("cr_only", 8, [rec(0, 0, [1]), rec(0, 1, [2])], end="\r")
sample("lower", 8, [rec(0, 0, [0xAB, 0xCD], lower=True), rec(1, 0, [], lower=True)])
sample("segment", 8, [rec(2, 0, [0x10, 0x00]), rec(0, 0, [1, 2]), rec(3, 0, [0, 0, 0, 0]), EOF])
sample("linear", 8, [rec(0, 0, [5]), rec(4, 0, [0, 1]), rec(0, 0, [6]), rec(5, 0, [0, 0, 1, 0]), EOF])
sample("linear_small_limit", 7, [rec(0, 0, [5]), rec(4, 0, [0, 1]), rec(0, 0, [6]), EOF])
sample("too_large", 2, [rec(0, 0, list(range(32))), EOF])
sample("gap", 6, [rec(0, 0x10, [1]), rec(0, 0x00, [2]), rec(0, 0x200, [3]), EOF])
sample("bad_checksum", 8, [rec(0, 0, [1]), ":0100010002FF", rec(0, 2, [3])])
sample("odd_digits", 8, [rec(0, 0, [1]), ":010001000", rec(0, 2, [3])])
sample("not_hex", 8, [rec(0, 0, [1]), ":0100010G02FB", rec(0, 2, [3])])
sample("count_mismatch", 8, [rec(0, 0, [1]), ":0200010002FB"])
sample("after_eof", 8, [rec(0, 0, [1]), EOF, rec(0, 1, [2])])
sample("type6", 8, [rec(0, 0, [1]), rec(6, 0, []), rec(0, 1, [2])])
sample("empty_count", 8, [rec(0, 0x80, []), rec(0, 0, [1])])
sample("no_tail", 8, [rec(0, 0, [1, 2]), EOF], tail=False)
sample("noise", 8, ["garbage", "", ":", ";comment", rec(0, 0, [1])])
sample("full_record", 8, [rec(0, 0xFFF0, list(range(255))), EOF])
sample("bom", 8 + 9, ["\u00ef\u00bb\u00bf" + rec(0, 0, [1, 2]), EOF])
sample("blanks", 8 + 18, [" \t" + rec(0, 0, [1]) + " ", "\t", rec(0, 1, [2]) + "\t", EOF])
sample("ctrl_z", 8 + 27, [rec(0, 0, [1]), rec(0, 1, [2]) + "\x1a", " \x1a"])
sample("ctrl_z_then_text", 8, [rec(0, 0, [1]), "\x1a", rec(0, 1, [2])])
sample("text_after_eof", 8, [rec(0, 0, [1]), EOF, "release notes", ":0100010002FF"])
sample("plain_text", 8, ["Release notes", "version 2"])
sample("count0_first", 6, [rec(0, 0, []), rec(0, 0x100, [1, 2, 3, 4]), EOF])
sample("descending", 8 + 36, [rec(0, 0x40 - 16 * i, list(range(16))) for i in range(5)] + [EOF])
sample("mixed_line_ends", 8 + 45, [rec(0, 0, [1]) + "\r", rec(0, 1, [2]) + "\n", rec(0, 2, [3]), EOF],
       end="\r\n")
sample("bad_extended", 8, [rec(0, 0, [1]), rec(4, 0, [1]), rec(0, 1, [2])])
sample("bad_start", 8, [rec(0, 0, [1]), rec(5, 0, [0, 0, 1])])
sample("eof_with_data", 8, [rec(0, 0, [1]), rec(1, 0, [0])])
sample("blank_only", 8, ["", " ", "\t"])
sample("too_large_then_bad", 2, [rec(0, 0, list(range(32))), "oops", EOF])
PY
