# Shared by scripts/run and scripts/test: configure and build one build tree.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_COMPRESS=1

# configure_and_build <build dir> [cmake options...]
# Builds every target, or only those named in GE_BUILD_TARGETS.
# Configures only a new tree or one configured with other options: after
# that the build itself runs CMake again when a CMake file changed, so a
# build with nothing changed does nothing.
configure_and_build() {
  local dir="$1"; shift
  local stamp="$dir/.ge-configured-with"
  if [[ ! -f "$dir/build.ninja" || ! -f "$stamp" || "$(cat "$stamp")" != "$*" ]]; then
    # CMake's own lines go to $dir/configure.log; its stages show as they come.
    mkdir -p "$dir"
    echo "configure: $dir (about a minute the first time)" >&2
    local started=$SECONDS status flags=$-
    set +e
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" 2>&1 | tee "$dir/configure.log" |
      sed -u -n 's/^-- ge: \(.*\)/configure: \1 .../p' >&2
    status=${PIPESTATUS[0]}
    [[ $flags == *e* ]] && set -e
    if [[ $status -ne 0 ]]; then
      echo "configure: CMake failed; the end of $dir/configure.log:" >&2
      tail -n 30 "$dir/configure.log" >&2
      return 1
    fi
    echo "configure: done in $((SECONDS - started)) s" >&2
    printf '%s' "$*" > "$stamp"
  fi
  local targets=()
  for t in ${GE_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
  cmake --build "$dir" -j "$JOBS" "${targets[@]}"
}
