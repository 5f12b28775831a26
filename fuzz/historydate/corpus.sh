#!/usr/bin/env bash
# Dates as users type them: day only, with minutes or seconds, UTC or an
# offset, and near misses.
set -euo pipefail
out="$1"
i=0
while IFS= read -r date; do
  printf '%s' "$date" >"$out/date$((i++))"
done <<'DATES'
2026-12-16
2026-12-16T21:05
2026-12-16 21:05:09
2026-12-16T21:05:09Z
2026-12-16T21:05+01:00
2026-12-16T01:00-05:30
2024-02-29
2026-02-29
0001-01-01Z
9999-12-31T23:59:59-23:59
2026-12-16T24:00
DATES
