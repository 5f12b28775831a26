#!/usr/bin/env bash
# Profile files in the shapes the programs write and meet: settings files,
# comments, repeated sections and keys, headers with remarks after them or
# without their ']', no final line end, CR-only lines, UTF-8 and GBK bytes.
# Each sample is: buffer-size byte, section NUL key NUL value NUL file text.
set -euo pipefail
out="$1"
python3 - "$out" <<'PY'
import sys

out = sys.argv[1]
n = 0


def sample(size_pick, section, key, value, text):
    global n
    data = bytes([size_pick]) + section + b"\0" + key + b"\0" + value + b"\0" + text
    with open(f"{out}/sample{n}", "wb") as f:
        f.write(data)
    n += 1


settings = (b"[Settings]\r\nLanguageID=1\r\nLoadFilePath=C:\\fw\\a.hex\r\n"
            b"SaveBufferPath=\r\nPartNo=VQ32F031\r\nLastFilterIndex=3\r\n")
sample(9, b"Settings", b"LoadFilePath", b"/tmp/b.hex", settings)
sample(4, b"settings", b"partno", b"x", settings)
sample(11, b"Settings", b"LanguageID", b"0", settings)
sample(3, b"Settings", b"NewKey", b"  spaced value  ", settings)
sample(10, b"Other", b"Key", b"v", settings)
sample(9, b"A", b"k", b"new", b"; comment\n[A]\nk=1\nk=2\n[A]\nk=3\n[B]\nk=4\n")
sample(9, b"B", b"k", b"new", b"[A]\nk=1\n[B]\nk=4")
sample(9, b"A", b"k", b"v", b"[A]\rk=1\rj=2\r")
sample(5, b"Settings", b"LoadFilePath", b"x",
     b"[Settings]\nLoadFilePath=\xe4\xb8\xad\xe6\x96\x87\xe6\x96\x87\xe4\xbb\xb6.hex\n")
sample(5, b"Settings", b"PartNo", b"x", b"[Settings]\r\nPartNo=\xd6\xd0\xce\xc4\r\n")
sample(9, b"Settings", b"IspPath", b"v", b"\xef\xbb\xbf[Settings]\nIspPath=isp.bin\n")
sample(9, b"Tools", b"Count", b"3", b"[Tools]\nCount=-2147483649\n[Tool1]\nName=x\nVersion=1.2\n")
sample(9, b"", b"k", b"v", b"k=outside\n[ ]\n=novalue\nnoequals\n")
sample(9, b"Launcher", b"TrustedKeys", b"RWQ", b"")
sample(9, b"SETTING", b"LanguageID", b"1", b"[SETTING] ; note [v2]\r\nPartNo=X\r\n")
sample(9, b"SETTING", b"PartNo", b"Y", b"[SETTING\nPartNo=X\n[Other]\nA=1\n")
sample(9, b"a]b", b"k", b"v", b"[a]b]\nk=1\n")
PY
