#!/usr/bin/env bash
# report.sh BIN_DIR RESOURCE_DIR OUT_DIR: measures the generated sound bank and renders of each
# preset storm (three minutes) and a custom one (six; seed 5), writes a table (OUT_DIR/report.md)
# and draws a spectrogram of every recording (OUT_DIR/<name>.png; loops also <name>-10s.png).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../common/tool-arguments.sh"
tool_arguments "BIN_DIR RESOURCE_DIR OUT_DIR" "Measures the sound bank and storm renders into OUT_DIR/report.md." 3 3 "$@"
bin="${operands[0]}"
resources="${operands[1]}"
out="${operands[2]}"
mkdir -p "$out"
renders=()
limiting=()
# The four presets, and a custom storm that hands the rain from bed to bed (random approach,
# five-minute cycle, six minutes to hear one hand-over) with heavy thunder over the sleep pad.
for storm in summer spring heavy rolling custom; do
  render="$out/storm-$storm.wav"
  options=(--storm "$storm" --duration 3m)
  [ "$storm" != custom ] || options=(--storm custom --duration 6m --approach random --cycle 5m --thunder heavy --mood sleep)
  # The summary line says how far the output limiter held the loudest moment down, if at all.
  summary="$("$bin/nimbrel" render "${options[@]}" --seed 5 --resources "$resources" -o "$render" 2>/dev/null)"
  held="$(sed -n 's/.*held its loudest moment \([0-9.]*\) dB down.*/\1 dB/p' <<<"$summary")"
  limiting+=("| $storm | ${held:-0 dB (never acted)} |")
  renders+=("$render")
done
"$bin/nimbrel-soundbank-report" "$resources" "$out" "${renders[@]}"
{
  echo
  echo "## Output limiter in the storm renders"
  echo
  echo "| storm | deepest gain reduction |"
  echo "|---|---|"
  printf '%s\n' "${limiting[@]}"
} >>"$out/report.md"
for file in "$resources"/*.m4a; do
  name="$(basename "$file" .m4a)"
  # Claps are short: a finer time axis and the low range where thunder lives, on a log scale.
  if [[ "$name" == thunder* ]]; then
    filter="showspectrumpic=s=1024x512:legend=1:scale=log:fscale=log:stop=12000:color=magma"
  else
    filter="showspectrumpic=s=1024x512:legend=1:scale=log:stop=20000:color=magma"
    # A whole loop shows its shape over minutes; ten seconds of it show the single drops.
    ffmpeg -v error -y -t 10 -i "$file" -lavfi "$filter:drange=90" "$out/$name-10s.png"
  fi
  ffmpeg -v error -y -i "$file" -lavfi "$filter" "$out/$name.png"
done
echo "soundbank-report: $out/report.md, a spectrogram per recording and a ten-second one per loop"
