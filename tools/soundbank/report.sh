#!/usr/bin/env bash
# report.sh BIN_DIR RESOURCE_DIR OUT_DIR: measures the generated sound bank (a table in
# OUT_DIR/report.md) and draws a spectrogram of every recording (OUT_DIR/<name>.png).
set -euo pipefail
bin="$1"
resources="$2"
out="$3"
mkdir -p "$out"
"$bin/nimbrel-soundbank-report" "$resources" "$out"
for file in "$resources"/*.m4a; do
  name="$(basename "$file" .m4a)"
  ffmpeg -v error -y -i "$file" \
    -lavfi "showspectrumpic=s=1024x512:legend=1:scale=log:stop=16000:color=magma" \
    "$out/$name.png"
done
echo "soundbank-report: $out/report.md and one spectrogram per recording"
