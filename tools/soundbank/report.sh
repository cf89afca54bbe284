#!/usr/bin/env bash
# report.sh BIN_DIR RESOURCE_DIR OUT_DIR: measures the generated sound bank and renders of each
# preset storm (three minutes) and a custom one (six; seed 5), writes a table (OUT_DIR/report.md)
# and draws a spectrogram of every recording (OUT_DIR/<name>.png; loops also <name>-10s.png).
# Then an hour of each storm (seed 1): how far its stretches come back (nimbrel-recurrence) and a
# spectrogram of one minute of it (OUT_DIR/hour-<storm>-60s.png).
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

# A night's worth: an hour of each storm, measured for recurrence beside the figures of the
# 240-second loops and five fixed claps that came before the endless storm.
declare -A loopedFigures=(
  [summer]="1.000 / 0.979" [spring]="0.996 / 0.984" [heavy]="1.000 / 0.735" [rolling]="1.000 / 1.000"
  [custom]="1.000 / 0.915")
{
  echo
  echo "## Recurrence over an hour (seed 1)"
  echo
  echo "Largest and median best match of 4 s stretches against every stretch 10 s or more away"
  echo "(1.0: an exact repeat; a field recording of rain: 0.31 / 0.24)."
  echo
  echo "| storm | largest | median | looped bank before (largest / median) |"
  echo "|---|---|---|---|"
} >>"$out/report.md"
for storm in summer spring heavy rolling custom; do
  render="$out/hour-$storm.flac"
  options=(--storm "$storm")
  [ "$storm" != custom ] || options=(--storm custom --approach random --cycle 5m --thunder random --mood sleep)
  "$bin/nimbrel" render "${options[@]}" --duration 1h --seed 1 --resources "$resources" -o "$render" >/dev/null 2>&1
  line="$("$bin/nimbrel-recurrence" "$render")"
  largest="$(sed -n 's/.*largest \([0-9.-]*\).*/\1/p' <<<"$line")"
  median="$(sed -n 's/.*median \([0-9.-]*\).*/\1/p' <<<"$line")"
  echo "| $storm | $largest | $median | ${loopedFigures[$storm]} |" >>"$out/report.md"
  ffmpeg -v error -y -ss 1800 -t 60 -i "$render" \
    -lavfi "showspectrumpic=s=1024x512:legend=1:scale=log:stop=20000:color=magma:drange=90" "$out/hour-$storm-60s.png"
  rm -f "$render"
done
echo "soundbank-report: $out/report.md, a spectrogram per recording and a ten-second one per loop"
