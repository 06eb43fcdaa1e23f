#!/usr/bin/env bash
# generators_reproduce.sh DATA_DIR: runs the song's generators into a
# temporary folder and checks that they write exactly the committed files
# (the song source and the four sampler recordings).
set -euo pipefail
data=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 "$data/make_samples.py" "$dir"
python3 "$data/make_song.py" "$dir/song.txt"
status=0
for file in song.txt kick.wav clap.wav hat.wav crash.wav; do
  if ! cmp -s "$dir/$file" "$data/$file"; then
    echo "data/$file differs from what its generator writes: run it again and commit the result" >&2
    status=1
  fi
done
exit $status
