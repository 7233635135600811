# The tools and libraries the build needs, checked before a build: what is missing is installed
# with apt-get where that is possible (through sudo when not root), or named with the command
# that installs it. Sourced by the other scripts.
#
#   ravuzer_check_prereqs program   the program alone: a compiler, CMake, ncursesw, ICU
#   ravuzer_check_prereqs tests     that and what the tests need: GoogleTest, Google Benchmark,
#                                   clang-format, python3 (the layer check), tmux, dpkg-dev,
#                                   lintian, zsh, fish
#   ravuzer_check_prereqs bench     that and what bench/compare needs: fortune with strfile, the
#                                   peers pick and import are measured beside
#
# RAVUZER_NO_INSTALL=1 only names the missing packages. RAVUZER_HEADER_ROOT (default
# /usr/include) is where the library headers are looked for.

# The Debian packages of what is missing from the set, one a line.
ravuzer_missing_packages() {
  local set=$1
  local headers=${RAVUZER_HEADER_ROOT:-/usr/include}
  command -v g++ >/dev/null 2>&1 || echo g++
  command -v cmake >/dev/null 2>&1 || echo cmake
  [ -f "$headers/curses.h" ] || [ -f "$headers/ncursesw/curses.h" ] || echo libncurses-dev
  [ -f "$headers/unicode/ucol.h" ] || echo libicu-dev
  [ "$set" = tests ] || [ "$set" = bench ] || return 0
  [ -d "$headers/gtest" ] || echo libgtest-dev
  [ -d "$headers/benchmark" ] || echo libbenchmark-dev
  command -v clang-format >/dev/null 2>&1 || echo clang-format
  command -v python3 >/dev/null 2>&1 || echo python3
  [ "$set" = bench ] || return 0
  # Debian puts fortune in /usr/games, which is not on every PATH.
  if ! command -v strfile >/dev/null 2>&1 ||
    ! { command -v fortune >/dev/null 2>&1 || [ -x /usr/games/fortune ]; }; then
    echo fortune-mod
  fi
}

# The Debian packages of the tools some tests need, one a line: a test whose tool is missing is
# skipped, saying so, so that a machine without them still runs every other test.
ravuzer_optional_packages() {
  local set=$1
  [ "$set" = tests ] || [ "$set" = bench ] || return 0
  # The end-to-end tests run the program in tmux; the packaging test builds the .deb and checks
  # it with Debian's checker; the completion test loads the completions in zsh and fish too.
  command -v tmux >/dev/null 2>&1 || echo tmux
  command -v dpkg-shlibdeps >/dev/null 2>&1 || echo dpkg-dev
  command -v lintian >/dev/null 2>&1 || echo lintian
  command -v zsh >/dev/null 2>&1 || echo zsh
  command -v fish >/dev/null 2>&1 || echo fish
}

# Installs the packages with apt-get, as root or through sudo. Fails when neither can be had.
ravuzer_install_packages() {
  local apt=(apt-get)
  if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Not root and no sudo: cannot install them here." >&2
      return 1
    fi
    apt=(sudo DEBIAN_FRONTEND=noninteractive apt-get)
  fi
  echo "Installing the missing Debian packages: $*" >&2
  (
    export DEBIAN_FRONTEND=noninteractive
    "${apt[@]}" update -q >&2 && "${apt[@]}" install -y -q --no-install-recommends "$@" >&2
  )
}

ravuzer_check_prereqs() {
  local set=${1:-tests}
  local missing=() optional=()
  mapfile -t missing < <(ravuzer_missing_packages "$set")
  mapfile -t optional < <(ravuzer_optional_packages "$set")
  [ $((${#missing[@]} + ${#optional[@]})) -gt 0 ] || return 0
  if [ "${RAVUZER_NO_INSTALL:-}" = 1 ] || ! command -v apt-get >/dev/null 2>&1; then
    if [ ${#optional[@]} -gt 0 ]; then
      echo "Not installed: ${optional[*]}; the tests that need them are skipped" \
        "(sudo apt-get install ${optional[*]} brings them)" >&2
    fi
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Missing: ${missing[*]}" >&2
    echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  local wanted=("${missing[@]}" "${optional[@]}")
  [ ${#missing[@]} -eq 0 ] || echo "Missing: ${missing[*]}" >&2
  if ! ravuzer_install_packages "${wanted[@]}"; then
    echo "Installing failed. Install them with:  sudo apt-get install ${wanted[*]}" >&2
    return 1
  fi
  mapfile -t missing < <(ravuzer_missing_packages "$set")
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Still missing after installing: ${missing[*]}" >&2
    return 1
  fi
  mapfile -t optional < <(ravuzer_optional_packages "$set")
  if [ ${#optional[@]} -gt 0 ]; then
    echo "Not installed: ${optional[*]}; the tests that need them are skipped" >&2
  fi
}

# Configures (with Ninja where present) and builds a tree, showing the build's progress.
# Usage: ravuzer_build DIR [cmake args] [-- targets]
ravuzer_build() {
  local dir=$1
  shift
  local configure=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    configure+=("$1")
    shift
  done
  [ "${1:-}" = -- ] && shift
  targets=("$@")
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  cmake -S "$RAVUZER_ROOT" -B "$dir" "${generator[@]}" "${configure[@]}" >/dev/null || return 1
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" --parallel --target "${targets[@]}"
  else
    cmake --build "$dir" --parallel
  fi
}
