#!/usr/bin/env bash
# report.sh BIN_DIR RESOURCE_DIR OUT_DIR: measures the generated sound bank and three-minute
# renders of each preset storm (seed 5), writes a table (OUT_DIR/report.md) and draws a
# spectrogram of every recording (OUT_DIR/<name>.png).
set -euo pipefail
bin="$1"
resources="$2"
out="$3"
mkdir -p "$out"
renders=()
for storm in summer spring heavy rolling; do
  render="$out/storm-$storm.wav"
  "$bin/nimbrel" render --storm "$storm" --duration 3m --seed 5 --resources "$resources" -o "$render" >/dev/null 2>&1
  renders+=("$render")
done
"$bin/nimbrel-soundbank-report" "$resources" "$out" "${renders[@]}"
for file in "$resources"/*.m4a; do
  name="$(basename "$file" .m4a)"
  # Claps are short: a finer time axis and the low range where thunder lives, on a log scale.
  if [[ "$name" == thunder* ]]; then
    filter="showspectrumpic=s=1024x512:legend=1:scale=log:fscale=log:stop=12000:color=magma"
  else
    filter="showspectrumpic=s=1024x512:legend=1:scale=log:stop=20000:color=magma"
  fi
  ffmpeg -v error -y -i "$file" -lavfi "$filter" "$out/$name.png"
done
echo "soundbank-report: $out/report.md and one spectrogram per recording"
