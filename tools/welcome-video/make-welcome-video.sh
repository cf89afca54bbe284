#!/usr/bin/env bash
# Makes the welcome video from our own still (resources/images/welcome-still.svg): rain falling
# over the night sky and Nimbrel's name, with one lightning flash, as H.264 in a .mov container
# with no sound track. The loop is seamless: each rain layer scrolls a whole number of frame
# heights in the video's length, so the last frame runs on into the first, and the flash is far
# from both ends.
#
#   make-welcome-video.sh STILL_SVG OUTPUT.mov
#
# Deterministic: the rain is a fixed pattern drawn by an expression, not random noise.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../common/tool-arguments.sh"
tool_arguments "STILL_SVG OUTPUT.mov" "Makes the welcome video from the still." 2 2 "$@"
still_svg=${operands[0]}
output=${operands[1]}

seconds=15
fps=24
width=540
height=960
frames=$((seconds * fps))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rsvg-convert --width=$width --height=$height --format=png --output="$work/still.png" "$still_svg"

# One rain layer: a still pattern of streaks, one per lit column, drawn once; it is scrolled down
# by a whole number of frame heights over the loop below. A streak is about as long as the
# distance it moves in a frame (what the eye sees of a falling drop), brightest at its head.
#   rain_layer FILE COLUMN_WIDTH DENSITY LENGTH BRIGHTNESS SEED
rain_layer() {
  local file=$1 column=$2 density=$3 length=$4 brightness=$5 seed=$6
  local hash1="st(0,floor(X/$column)*12.9898+$seed);st(1,sin(ld(0))*43758.5453);st(1,ld(1)-floor(ld(1)))"
  local hash2="st(2,sin(ld(0)*7.233+1.7)*24634.6345);st(2,ld(2)-floor(ld(2)))"
  local along="st(3,mod(Y+$height*ld(2),$height))"
  local lum="$hash1;$hash2;$along;if(gt(ld(1),1-$density)*lt(ld(3),$length),$brightness*(0.55+0.45*ld(1))*ld(3)/$length,0)"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "nullsrc=size=${width}x${height}:rate=1,format=gray" \
    -vf "geq=lum='$lum'" -frames:v 1 "$file"
}
rain_layer "$work/far.png" 1 0.18 34 150 3.1
rain_layer "$work/near.png" 2 0.07 70 235 9.7

# Scroll speeds as fractions of the height per frame (negative: downwards): 16 and 30 heights
# in the loop, about 700 and 1300 points a second on the phone's screen.
far_speed=$(awk "BEGIN{printf \"%.10f\", -16/$frames}")
near_speed=$(awk "BEGIN{printf \"%.10f\", -30/$frames}")

# The flash: two quick, soft pulses a little after six seconds, nothing near either end.
flash="0.22*exp(-pow((t-6.05)/0.05,2))+0.14*exp(-pow((t-6.30)/0.09,2))"

ffmpeg -hide_banner -loglevel error -y \
  -loop 1 -framerate $fps -t $seconds -i "$work/still.png" \
  -loop 1 -framerate $fps -t $seconds -i "$work/far.png" \
  -loop 1 -framerate $fps -t $seconds -i "$work/near.png" \
  -filter_complex "\
[1]format=gray,scroll=vertical=$far_speed[far];[2]format=gray,scroll=vertical=$near_speed[near];\
[far][near]blend=all_mode=lighten,format=gbrp,colorchannelmixer=rr=0.62:gg=0.70:bb=0.85[rain];\
[0]format=gbrp[sky];\
[sky][rain]blend=all_mode=screen,eq=brightness='$flash':eval=frame,format=yuv420p[out]" \
  -map "[out]" -frames:v $frames -an \
  -c:v libx264 -preset slow -crf 27 -profile:v main -pix_fmt yuv420p -g $((fps * 2)) \
  -movflags +faststart -metadata title="Nimbrel" \
  "$work/video.mov"
# Only a finished video takes the name: a failed run leaves nothing that looks up to date.
mv "$work/video.mov" "$output"
