# Checks the tools and libraries the build needs and names the Debian packages for those that
# are missing. Sourced by the other scripts; returns non-zero when something is missing.
ravuzer_check_prereqs() {
  local missing=()
  command -v g++ >/dev/null 2>&1 || missing+=("g++")
  command -v cmake >/dev/null 2>&1 || missing+=("cmake")
  command -v tmux >/dev/null 2>&1 || missing+=("tmux")
  [ -f /usr/include/curses.h ] || [ -f /usr/include/ncursesw/curses.h ] || missing+=("libncurses-dev")
  [ -d /usr/include/gtest ] || missing+=("libgtest-dev")
  [ -d /usr/include/benchmark ] || missing+=("libbenchmark-dev")
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Missing: ${missing[*]}" >&2
    echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# Configures (with Ninja where present) and builds a tree. Usage: ravuzer_build DIR [cmake args]
ravuzer_build() {
  local dir=$1
  shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  cmake -S "$RAVUZER_ROOT" -B "$dir" "${generator[@]}" "$@" >/dev/null &&
    cmake --build "$dir" --parallel
}
