#!/usr/bin/env bash
# The fuzz targets, in a build tree of their own: clang with libFuzzer, ASan and UBSan,
# building only what the targets link (the engine modules under them).
#
#   fuzz/fuzz.sh build DIR
#       configures and builds the targets in DIR (FUZZ_LAUNCHER=ccache to use a cache)
#   fuzz/fuzz.sh run DIR TARGET RUNS [libFuzzer options...]
#       runs TARGET over its committed seeds (fuzz/corpus/content_parser for
#       fuzz_content_parser) and then on mutations of them until RUNS inputs have run
#       (-1: until stopped, or -max_total_time=S). New inputs it finds go to
#       DIR/work/TARGET, a crashing input to DIR/artifacts/.
#
# Exit status 77 when clang or a built target is missing (CTest counts that as skipped).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
targets=(fuzz_content_parser fuzz_progress_reader)
cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { sed -n '2,14p' "$0"; exit 2; }

case "$cmd" in
  build)
    cxx=$(command -v clang++-14 || command -v clang++ || true)
    cc=$(command -v clang-14 || command -v clang || true)
    if [ -z "$cxx" ] || [ -z "$cc" ]; then
      echo "fuzz: clang is not installed (tools/setup-deps.sh installs clang-14)"
      exit 77
    fi
    launcher=()
    if [ -n "${FUZZ_LAUNCHER:-}" ]; then
      launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER="$FUZZ_LAUNCHER" -DCMAKE_C_COMPILER_LAUNCHER="$FUZZ_LAUNCHER")
    fi
    cmake -S "$src" -B "$dir" -G Ninja -DBONECRUX_FUZZ=ON -DCMAKE_BUILD_TYPE= \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" "${launcher[@]}" >/dev/null
    # Half the cores: the rest of the test suite runs beside this build.
    jobs=$(( $(nproc) / 2 ))
    [ "$jobs" -ge 2 ] || jobs=2
    cmake --build "$dir" --target "${targets[@]}" --parallel "$jobs"
    ;;
  run)
    target=${3:?target}
    runs=${4:?runs}
    shift 4
    binary="$dir/fuzz/$target"
    if [ ! -x "$binary" ]; then
      echo "fuzz: $binary is not built (fuzz/fuzz.sh build $dir)"
      exit 77
    fi
    work="$dir/work/$target"
    rm -rf "$work"
    mkdir -p "$work" "$dir/artifacts"
    # The committed seeds are read, never written: new inputs go to the work folder.
    exec "$binary" -runs="$runs" -seed=1 -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/$target-" "$@" "$work" "$src/fuzz/corpus/${target#fuzz_}"
    ;;
  *)
    sed -n '2,14p' "$0"
    exit 2
    ;;
esac
