#!/usr/bin/env bash
# check-package.sh: makes the Debian package (scripts/package.sh) and checks
# it as a user's machine would see it:
#   - it depends on the libraries of the history (SQLite, libpq);
#   - the desktop files and the AppStream metadata it ships validate;
#   - lintian reports no error;
#   - unpacked into a scratch folder, flashquill-cli lists the parts, and
#     flashquill starts offscreen, keeps running and says nothing on stderr;
#   - the programs write nothing beside themselves: their settings and data
#     go to the XDG folders, here scratch folders too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

failures=0
fail() {
  echo "check-package: FAILED: $*" >&2
  failures=$((failures + 1))
}

deb="$(bash scripts/package.sh | tail -n 1)"
echo "package: $deb"
[[ -f "$deb" ]] || { fail "scripts/package.sh printed no package"; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/fq-package-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
tree="$scratch/tree"
dpkg-deb -x "$deb" "$tree"

# The layout: programs in bin, libraries and their data in lib/flashquill.
for file in usr/bin/flashquill usr/bin/flashquill-cli usr/bin/toolharbor \
    usr/lib/flashquill/libvantic.so usr/lib/flashquill/libvq_process.so \
    usr/lib/flashquill/vantic_parts.txt usr/lib/flashquill/vantic.ini \
    usr/lib/flashquill/toolharbor.ini \
    usr/share/doc/flashquill/copyright usr/share/doc/flashquill/changelog.gz; do
  [[ -f "$tree/$file" ]] || fail "the package lacks /$file"
done

# Library dependencies come from dpkg-shlibdeps; the history's two would be
# missed only at a station's first run.
echo "=== dependencies"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for lib in libsqlite3-0 libpq5; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "the package does not depend on $lib"
done

echo "=== desktop-file-validate"
shopt -s nullglob
desktops=("$tree"/usr/share/applications/*.desktop)
((${#desktops[@]} == 2)) || fail "expected 2 desktop files, found ${#desktops[@]}"
for file in "${desktops[@]}"; do
  desktop-file-validate "$file" || fail "desktop-file-validate $(basename "$file")"
done

echo "=== appstreamcli validate"
metainfo=("$tree"/usr/share/metainfo/*.metainfo.xml)
((${#metainfo[@]} == 2)) || fail "expected 2 metainfo files, found ${#metainfo[@]}"
for file in "${metainfo[@]}"; do
  appstreamcli validate --no-net "$file" || fail "appstreamcli validate $(basename "$file")"
done

echo "=== lintian"
lintian_out="$scratch/lintian.txt"
status=0
lintian "$deb" >"$lintian_out" 2>&1 || status=$?
cat "$lintian_out"
# Exit 1 means tags at the failing level; anything else beyond 0 means
# lintian did not run through.
if grep -q '^E:' "$lintian_out" || ((status == 1)); then
  fail "lintian reports errors"
elif ((status != 0)); then
  fail "lintian did not run (exit $status)"
fi

# The unpacked programs run with scratch XDG folders, so nothing of the
# user's is read or written.
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
list_tree() { (cd "$tree" && find . -printf '%p %s\n' | sort); }
before="$(list_tree)"

echo "=== flashquill-cli parts"
if "$tree/usr/bin/flashquill-cli" parts >"$scratch/parts.txt" 2>"$scratch/parts.err"; then
  grep -c '^part: ' "$scratch/parts.txt" | sed 's/^/parts listed: /'
  grep -q '^part: ' "$scratch/parts.txt" || fail "flashquill-cli parts listed no part"
else
  cat "$scratch/parts.err" >&2
  fail "flashquill-cli parts"
fi

echo "=== flashquill, offscreen for 5 s"
status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$tree/usr/bin/flashquill" \
  >"$scratch/flashquill.out" 2>"$scratch/flashquill.err" || status=$?
if ((status != 124)); then
  fail "flashquill ended by itself (exit $status) instead of running until stopped"
fi
if [[ -s "$scratch/flashquill.err" ]]; then
  cat "$scratch/flashquill.err" >&2
  fail "flashquill wrote to stderr"
fi
[[ -f "$XDG_CONFIG_HOME/FlashQuill/FlashQuill.ini" ]] ||
  fail "flashquill kept no settings in \$XDG_CONFIG_HOME/FlashQuill"

echo "=== toolharbor --list (a catalogue server that is not there)"
status=0
"$tree/usr/bin/toolharbor" --catalog-url https://127.0.0.1:9/tools_version.ini --list \
  >"$scratch/toolharbor.out" 2>"$scratch/toolharbor.err" || status=$?
((status == 1)) || fail "toolharbor --list without a server gave exit $status, not 1"
[[ -d "$XDG_DATA_HOME/ToolHarbor" ]] || fail "toolharbor made no \$XDG_DATA_HOME/ToolHarbor"

if [[ "$(list_tree)" != "$before" ]]; then
  diff <(echo "$before") <(list_tree) >&2 || true
  fail "the programs wrote into their own tree"
fi

if ((failures > 0)); then
  echo "check-package: $failures check(s) failed" >&2
  exit 1
fi
echo "check-package: all checks passed"
