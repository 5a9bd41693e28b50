#!/usr/bin/env bash
# Builds a content package (Qt's binary resource format) that the app's
# patch updater can download and load.
#
#   scripts/make-patch.sh OUTPUT.pck [DIR]
#
# Every file under DIR goes into the package under its path relative to
# DIR, so DIR/texts/translations.json stands in for the app's built-in
# ":/texts/translations.json". Without DIR it builds the sample: the
# built-in texts with the English subtitle of the start screen changed to
# "60 Challenging Levels! (patched)", which is easy to see on screen.
#
# Serve it with the reference service:
#   tovi-devserver ... --content-version 1.0.2 --patch-file OUTPUT.pck
# A package holding anything under certs/ is refused by the app.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: make-patch.sh OUTPUT.pck [DIR]}"
src="${2:-}"

rcc="$(qtpaths6 --query QT_HOST_LIBEXECS 2>/dev/null)/rcc"
[ -x "$rcc" ] || rcc="$(command -v rcc || true)"
[ -x "$rcc" ] || { echo "make-patch: Qt's rcc not found (install qt6-base-dev-tools)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -z "$src" ]; then
  src="$work/sample"
  mkdir -p "$src/texts"
  sed 's/"60 Challenging Levels!"/"60 Challenging Levels! (patched)"/' \
    "$root/resources/texts/translations.json" > "$src/texts/translations.json"
  grep -q '(patched)' "$src/texts/translations.json" ||
    { echo "make-patch: the sample text was not found in the built-in texts" >&2; exit 1; }
fi
[ -d "$src" ] || { echo "make-patch: $src is not a folder" >&2; exit 1; }

qrc="$work/patch.qrc"
{
  echo '<!DOCTYPE RCC><RCC version="1.0"><qresource prefix="/">'
  (cd "$src" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
    case "$file" in *[\&\<\>\"]*) echo "make-patch: unsupported file name: $file" >&2; exit 1;; esac
    abs="$(cd "$src" && pwd)/$file"
    printf '<file alias="%s">%s</file>\n' "$file" "$abs"
  done
  echo '</qresource></RCC>'
} > "$qrc"
"$rcc" --binary "$qrc" -o "$out"
echo "content package written: $out ($(wc -c < "$out") bytes)"
