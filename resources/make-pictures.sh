#!/usr/bin/env bash
# Draws the program's pictures with ImageMagick. Run once after changing a
# drawing; the PNG files are committed, so building never needs this.
set -euo pipefail
cd "$(dirname "$0")/pictures"

# Drawn at four times the size and scaled down for smooth edges.
draw() {
    local out=$1 size=$2
    shift 2
    convert -size 256x256 xc:none "$@" -resize "${size}x${size}" "$out"
}

body=(-stroke '#7a5c10' -strokewidth 8 -fill '#e8b930' -draw "roundrectangle 32,112 224,240 24,24"
      -stroke none -fill '#f6d66a' -draw "roundrectangle 44,122 212,150 14,14"
      -fill '#4d3a08' -draw "circle 128,166 128,186" -draw "polygon 118,176 138,176 144,216 112,216")

# Closed padlock: the shackle's both ends sit in the body.
draw lock.png 64 -fill none -stroke '#5f6368' -strokewidth 26 \
    -draw "arc 64,24 192,152 180,360" -draw "line 64,88 64,118" -draw "line 192,88 192,118" "${body[@]}"

# Open padlock: the shackle is lifted and its right end is out of the body.
draw unlock.png 64 -fill none -stroke '#5f6368' -strokewidth 26 \
    -draw "arc 64,0 192,128 180,360" -draw "line 64,64 64,118" -draw "line 192,64 192,84" "${body[@]}"

# The program: a sheet with a folded corner and revision lines.
draw vellum.png 64 -stroke '#1d3f73' -strokewidth 10 -fill '#f7f1df' \
    -draw "polygon 48,16 168,16 216,64 216,240 48,240" \
    -fill '#d9ccb0' -draw "polygon 168,16 168,64 216,64" \
    -stroke '#1d3f73' -strokewidth 12 -draw "line 80,104 184,104" -draw "line 80,144 184,144" \
    -stroke '#2e8b57' -draw "line 80,184 150,184" \
    -stroke none -fill '#c0392b' -draw "circle 182,198 182,224"

# Project information: an "i" in a blue disc.
draw info.png 24 -fill '#2f6fc0' -stroke '#1d4f8f' -strokewidth 8 -draw "circle 128,128 128,16" \
    -stroke none -fill white -draw "circle 128,72 128,92" -draw "roundrectangle 108,112 148,208 10,10"

# The file list of a revision: a sheet with lines.
draw filelist.png 24 -fill white -stroke '#4a4a4a' -strokewidth 12 -draw "rectangle 48,20 208,236" \
    -stroke '#2f6fc0' -strokewidth 14 -draw "line 80,76 176,76" -draw "line 80,124 176,124" \
    -draw "line 80,172 148,172"

# Extract: an arrow out of a box.
draw extract.png 24 -fill '#f0c75e' -stroke '#8a6d1c' -strokewidth 10 -draw "rectangle 28,124 228,236" \
    -stroke none -fill '#2e8b57' -draw "polygon 128,16 200,96 156,96 156,176 100,176 100,96 56,96"
