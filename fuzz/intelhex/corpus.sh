#!/usr/bin/env bash
# Small HEX texts with every record type, both line ends, lower-case digits
# and the lines the reader must stop at. The first byte of each sample picks
# the size limit the fuzzer passes.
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
PY
