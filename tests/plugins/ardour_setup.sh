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
