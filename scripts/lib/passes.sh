# The suite's passes, for scripts/test and scripts/repeat-suite (sourced, not run).
# Each pass is a build folder, the CMake options it is configured with, and the
# environment its tests run in:
#   normal  build        the whole suite
#   tsan    build-tsan   the core's tests under ThreadSanitizer: the hand-offs, the
#                        scroller, the receiver and the profile's writes from several
#                        threads. Qt is not instrumented; tests/tsan.supp says what
#                        that means for its reports.
#   asan    build-asan   the whole suite under AddressSanitizer +
#                        UndefinedBehaviorSanitizer, in one clang build with the
#                        libFuzzer targets; any report, leaks included, fails the
#                        test; tests/lsan.supp lists the leaks of other libraries
#                        that are let pass.

# pass_dir PASS: the pass's build folder, relative to the checkout.
pass_dir() {
  case "$1" in
    normal) echo build ;;
    tsan) echo build-tsan ;;
    asan) echo build-asan ;;
    *) echo "unknown pass '$1' (normal, tsan or asan)" >&2; return 2 ;;
  esac
}

# pass_configure PASS: configures the pass's build folder.
pass_configure() {
  local dir
  dir=$(pass_dir "$1") || return
  case "$1" in
    normal) cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
              -DLEDBOARD_BUILD_TESTS=ON -DLEDBOARD_BUILD_BENCH=ON ;;
    tsan) CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DLEDBOARD_SANITIZE=thread -DLEDBOARD_BUILD_GUI=OFF -DLEDBOARD_BUILD_BENCH=OFF ;;
    asan) CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DLEDBOARD_SANITIZE=address -DLEDBOARD_BUILD_FUZZ=ON -DLEDBOARD_BUILD_BENCH=OFF ;;
  esac
}

# pass_ctest PASS [CTEST ARGS...]: runs the pass's tests in its environment,
# with a home, configuration, cache, data, state and runtime folder of the run's
# own, removed afterwards: what the programs the tests start write there
# (Chromium, dconf, npm, Qt) stays neither in the user's home nor in TMPDIR,
# which stays the caller's, so that what a test leaves there shows. The
# results go to the pass's build folder for pass_skipped.
pass_ctest() {
  local pass=$1 dir
  shift
  dir=$(pass_dir "$pass") || return
  local env=()
  case "$pass" in
    tsan) env=("TSAN_OPTIONS=suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1") ;;
    asan) env=("ASAN_OPTIONS=halt_on_error=1 detect_leaks=1"
               "UBSAN_OPTIONS=halt_on_error=1 print_stacktrace=1"
               "LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp") ;;
  esac
  local own status=0
  own=$(mktemp -d "${TMPDIR:-/tmp}/ledboard-test-home.XXXXXX") || return
  mkdir -m 700 "$own/runtime"
  env "${env[@]}" HOME="$own" XDG_CONFIG_HOME="$own/.config" XDG_CACHE_HOME="$own/.cache" \
    XDG_DATA_HOME="$own/.local/share" XDG_STATE_HOME="$own/.local/state" XDG_RUNTIME_DIR="$own/runtime" \
    ctest --test-dir "$dir" --output-on-failure --timeout 600 \
      --output-junit "$PWD/$dir/ledboard-test-results.xml" "$@" || status=$?
  rm -rf "$own"
  return "$status"
}

# pass_skipped PASS...: one line per test that the last run of each pass
# skipped, with the reason the test gave.
pass_skipped() {
  local pass results=()
  for pass in "$@"; do
    results+=("$pass=$PWD/$(pass_dir "$pass")/ledboard-test-results.xml")
  done
  python3 scripts/lib/skipped_tests.py "${results[@]}"
}
