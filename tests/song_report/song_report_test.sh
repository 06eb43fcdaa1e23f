#!/usr/bin/env bash
# song_report_test.sh SONGTOOL ROOT: scripts/song-report on two small songs
# that are not the embedded one. Without sections it measures the whole song
# and names what it skips; with them, its swing and ducking figures are those
# the song was written with; a file that is not a WAV gets a message.
set -euo pipefail
songtool=$1
root=$2
here=$root/tests/song_report
report=$root/scripts/song-report
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "song_report_test: $*" >&2; exit 1; }

for song in plain sections; do
  "$songtool" render --threads 1 --stems "$dir/$song" "$here/$song.txt" >/dev/null 2>&1 ||
    fail "songtool could not render $song.txt"
done

out=$("$report" "$dir/plain/02-master.wav" "$dir/plain" --source "$here/plain.txt")
grep -qi nan <<<"$out" && fail "a figure of plain.txt is not a number: $out"
grep -q "^integrated loudness  *-[0-9.]* LUFS" <<<"$out" || fail "no loudness for plain.txt: $out"
grep -q "^skipped: loudness per section.*(the source marks no sections)" <<<"$out" ||
  fail "plain.txt: the per-section measures are not said to be skipped: $out"
grep -q "^skipped: the longest stretch of one pattern (the source uses pattern grid" <<<"$out" ||
  fail "plain.txt: the pattern measure is not said to be skipped: $out"

out=$("$report" "$dir/sections/05-master.wav" "$dir/sections" --source "$here/sections.txt")
grep -qi nan <<<"$out" && fail "a figure of sections.txt is not a number: $out"
figure() { grep "^$1" <<<"$out" | awk -F '  +' '{split($2, v, " "); print v[1]}'; }  # the value's first number
swing=$(figure "hat: swing")
awk -v s="$swing" 'BEGIN {exit !(s >= 59.5 && s <= 60.5)}' || fail "hat swing $swing %, written as 60 %"
depth=$(figure "pad ducking")
awk -v d="$depth" 'BEGIN {exit !(d >= 3 && d <= 12)}' || fail "pad ducking $depth dB"
grep -q "^build 1 (3-6): largest bar-to-bar step" <<<"$out" || fail "no build measure: $out"
grep -q "^drop at 7: first bar over the build's loudest bar" <<<"$out" || fail "no drop measure: $out"
grep -q "^skipped: the lead across the drops (fewer than two drops)" <<<"$out" || fail "lead not skipped: $out"

printf 'not a wave' >"$dir/bad.wav"
if "$report" "$dir/bad.wav" >"$dir/bad.out" 2>&1; then fail "a file that is not a WAV passed"; fi
grep -q "^song-report: .*bad.wav is not a WAV file" "$dir/bad.out" || fail "no message for a bad file: $(cat "$dir/bad.out")"
echo "song-report measured both songs"
