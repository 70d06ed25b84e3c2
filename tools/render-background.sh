#!/usr/bin/env bash
# Renders the editor's background artwork (resources/background.svg) into the
# PNG that the build embeds. Not part of the build: run it after editing the
# artwork and commit both files. A test renders again and compares bytes.
#
# Usage: tools/render-background.sh [output.png]   (default: resources/background.png)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
svg="$root/resources/background.svg"
out="${1:-$root/resources/background.png}"

# Opaque backdrop (the wall's darkest green): with every pixel opaque,
# rsvg-convert writes 8-bit RGB without an alpha channel.
backdrop="#0c1a12"

fail() {
    echo "render-background: $*" >&2
    exit 1
}

command -v rsvg-convert >/dev/null || fail "rsvg-convert not found (Debian package librsvg2-bin)"
command -v fc-match >/dev/null || fail "fc-match not found (Debian package fontconfig)"
[ -f "$svg" ] || fail "missing $svg"

# A family that fontconfig does not know falls back silently to another one,
# which would change the lettering and every caption's metrics.
families="$(grep -o 'font-family="[^"]*"' "$svg" | sed 's/^font-family="//; s/"$//' | sort -u)"
[ -n "$families" ] || fail "no font-family in $svg"
while IFS= read -r family; do
    resolved="$(fc-match -f '%{family}' "$family")"
    case ",$resolved," in
        *",$family,"*) ;;
        *) fail "font family '$family' resolves to '$resolved'; install its package (scripts/setup.sh)" ;;
    esac
done <<< "$families"

tmp="$(mktemp "$out.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
rsvg-convert --background-color="$backdrop" --width=1600 --height=1000 \
             --format=png --output="$tmp" "$svg"
chmod 644 "$tmp"
mv "$tmp" "$out"
trap - EXIT
