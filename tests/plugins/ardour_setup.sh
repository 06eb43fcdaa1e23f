# Sourced by the tests that run Ardour (ardour_export.sh, ardour_presets.sh)
# after setting songtool and bundle: skips the test (status 77) where
# ardour7-lua is not installed; else sets work, a temporary folder removed
# at the end, HOME inside it (Ardour's configuration and saved presets stay
# there), LV2_PATH to the bundle's folder, and fail.
if ! command -v ardour7-lua >/dev/null; then
  echo "ardour7-lua is not installed (Debian's ardour package, in scripts/setup): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
export HOME=$work/home
mkdir -p "$HOME/.lv2"
LV2_PATH=$(cd "$(dirname "$bundle")" && pwd)
export LV2_PATH

# ardour_lua FRESH ARGS...: ardour7-lua ARGS with its output in $work/out,
# run again (three times at most) when it dies of a signal. Ardour 7's
# headless tool aborts now and then as it tears itself down ("double free
# or corruption", "munmap_chunk(): invalid pointer"), with its own
# Reasonable Synth as with our plugins: 4 of 8 runs of this export with
# Ardour's synth under load, 1 in about 6 with ours. A run that fails
# without a signal, or that aborts three times, still fails. FRESH: a
# folder the run makes, removed before each try (or "-").
ardour_lua() {
  local fresh=$1 try status
  shift
  for try in 1 2 3; do
    [[ $fresh == - ]] || rm -rf "$fresh"
    status=0
    ardour7-lua "$@" >"$work/out" 2>&1 </dev/null || status=$?
    ((status < 128)) && return "$status"
    echo "ardour7-lua died of signal $((status - 128)) (try $try of 3):" >&2
    tail -n 3 "$work/out" >&2
  done
  return "$status"
}
