#!/usr/bin/env bash
# Entry names as archives store them: plain, nested, traversal, drive letters,
# absolute paths and both separators.
set -euo pipefail
out="$1"
i=0
while IFS= read -r name; do
  printf '%s' "$name" >"$out/name$((i++))"
done <<'NAMES'
tool.exe
bin/tool
docs\readme.txt
../../etc/passwd
..\..\windows\system32
C:\tools\a.exe
C:relative.txt
/etc/shadow
\\server\share\x
a/b/../../../c
a\..\b/..\c
..
./a/./b
d:/x/../../y
dir/
a:b
NAMES
