#!/usr/bin/env bash
# Takes a picture of the main window in each calculation mode under a virtual X server
# and puts them into docs/screenshots/ (mode1.png … mode4.png).
#
# Usage: scripts/screenshots.sh [path-of-Pluvora] [output-folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$here/build/Pluvora}"
out="${2:-$here/docs/screenshots}"
[ -x "$program" ] || { echo "program not found: $program (build it first)" >&2; exit 1; }
fc-list | grep -qi "Noto Sans CJK" || echo "warning: fonts-noto-cjk is not installed; Chinese texts will not show" >&2

# A clean settings folder, so every picture shows a first start with a sample area.
config="$(mktemp -d)"
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/Merrowby/Ombrix"
printf '[LASTDATA]\r\n汇水面积=1000\r\n' | iconv -f UTF-8 -t GBK > "$config/Merrowby/Ombrix/options.ini"

mkdir -p "$out"
XDG_CONFIG_HOME="$config" xvfb-run -a -s "-screen 0 1024x768x24" "$program" --screenshot "$out"
ls -l "$out"/mode*.png

# The design-storm window (广州(中心城区), P = 3, T = 120 min, published r), from its window test.
storm_test="$(dirname "$program")/tests/ui/test_designstormwindow"
if [ -x "$storm_test" ]; then
    XDG_CONFIG_HOME="$config" PLUVORA_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1280x800x24" "$storm_test" offersThePublishedPeak >/dev/null
    ls -l "$out"/design-storm.png
fi
