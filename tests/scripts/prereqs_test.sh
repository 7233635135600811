#!/usr/bin/env bash
# The prerequisite check with packages missing, on a PATH and a header root made for the test:
# it names what is missing and, where allowed, installs it through apt-get (and sudo when not
# root) — stand-ins that record how they were called, so nothing is ever installed.
set -uo pipefail
# Only what each case sets counts: the user's own switches for the set-up are cleared.
unset RAVUZER_NO_INSTALL RAVUZER_HEADER_ROOT
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
CHMOD=$(command -v chmod)
MKDIR=$(command -v mkdir)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A fresh machine of the test: tools on bin/, headers in include/; g++ and GoogleTest missing.
setup() {
  rm -rf "$work/bin" "$work/include" "$work/calls"
  mkdir -p "$work/bin" "$work/include/benchmark" "$work/include/unicode"
  touch "$work/include/curses.h" "$work/include/unicode/ucol.h" "$work/calls"
  for tool in cmake tmux clang-format python3 dpkg-shlibdeps lintian zsh fish; do
    printf '#!%s\nexit 0\n' "$BASH" >"$work/bin/$tool"
  done
  # apt-get records its arguments; its install makes the missing pieces appear. sudo runs its
  # command with the variables given before it, as the real one does. Both log to $CALLS.
  cat >"$work/bin/apt-get" <<'STUB'
echo "apt-get $*" >>"$CALLS"
case "$*" in *install*)
  printf '#!%s\nexit 0\n' "$BASH" >"$FAKE_BIN/g++" && "$CHMOD" +x "$FAKE_BIN/g++"
  "$MKDIR" -p "$FAKE_INCLUDE/gtest" ;;
esac
STUB
  cat >"$work/bin/sudo" <<'STUB'
echo "sudo" >>"$CALLS"
while [ $# -gt 0 ] && [ "${1#*=}" != "$1" ]; do export "$1"; shift; done
exec "$@"
STUB
  for stub in apt-get sudo; do
    printf '#!%s\n%s' "$BASH" "$(cat "$work/bin/$stub")" >"$work/bin/$stub"
  done
  printf '#!%s\necho %s\n' "$BASH" "${1:-0}" >"$work/bin/id"
  chmod +x "$work/bin/"*
}

# Runs the check for a set with the test's PATH and header root; its output in $work/out.
check() {
  (
    export PATH="$work/bin" RAVUZER_HEADER_ROOT="$work/include" CALLS="$work/calls"
    export FAKE_BIN="$work/bin" FAKE_INCLUDE="$work/include" CHMOD="$CHMOD" MKDIR="$MKDIR"
    . "$ROOT/scripts/prereqs.sh"
    ravuzer_check_prereqs "$1"
  ) >"$work/out" 2>&1
}

# Only naming: nothing is installed, the packages and the command are named, the check fails.
setup
RAVUZER_NO_INSTALL=1 check tests && fail "a missing package passed the check"
grep -q "Missing: g++ libgtest-dev" "$work/out" || fail "the missing packages are not named: $(cat "$work/out")"
grep -q "sudo apt-get install g++ libgtest-dev" "$work/out" || fail "no install command shown"
[ -s "$work/calls" ] && fail "apt-get ran although installing was turned off"

# The program's set does not ask for the tests' libraries.
setup
RAVUZER_NO_INSTALL=1 check program && fail "a missing compiler passed the program's check"
grep -q "Missing: g++$" "$work/out" || fail "the program's check asks for more than g++: $(cat "$work/out")"

# The tests' set asks for python3, which the layer check runs on.
setup
rm "$work/bin/python3"
RAVUZER_NO_INSTALL=1 check tests && fail "a missing python3 passed the tests' check"
grep -q "Missing: g++ libgtest-dev python3$" "$work/out" ||
  fail "the tests' check does not ask for python3: $(cat "$work/out")"

# The bench's set asks for the benchmarks' peers beyond the tests' libraries.
setup
rm "$work/bin/python3"
RAVUZER_NO_INSTALL=1 check bench && fail "a missing peer passed the bench's check"
grep -q "Missing: g++ libgtest-dev python3 fortune-mod$" "$work/out" ||
  fail "the bench's check does not ask for its peers: $(cat "$work/out")"

# Only naming, with the libraries there but tools some tests need missing: the check passes and
# names them as skipped, so the other tests still run.
setup
printf '#!%s\nexit 0\n' "$BASH" >"$work/bin/g++" && chmod +x "$work/bin/g++"
mkdir -p "$work/include/gtest"
rm "$work/bin/tmux" "$work/bin/lintian" "$work/bin/zsh"
RAVUZER_NO_INSTALL=1 check tests || fail "missing optional tools failed the check: $(cat "$work/out")"
grep -q "Not installed: tmux lintian zsh; the tests that need them are skipped" "$work/out" ||
  fail "the skipped tools are not named: $(cat "$work/out")"
grep -q "Missing" "$work/out" && fail "an optional tool is named as missing: $(cat "$work/out")"
[ -s "$work/calls" ] && fail "apt-get ran although installing was turned off"

# As root: apt-get update and install run directly, and the check passes afterwards.
setup 0
check tests || fail "the check failed after installing: $(cat "$work/out")"
grep -q "Installing the missing Debian packages: g++ libgtest-dev" "$work/out" ||
  fail "the install is not announced"
grep -q "^apt-get update" "$work/calls" || fail "no apt-get update"
grep -q "^apt-get install -y -q --no-install-recommends g++ libgtest-dev" "$work/calls" ||
  fail "not installed as expected: $(cat "$work/calls")"
grep -q "^sudo" "$work/calls" && fail "sudo used as root"

# Not root: through sudo.
setup 1000
check tests || fail "the check failed after installing through sudo: $(cat "$work/out")"
grep -q "^sudo" "$work/calls" || fail "sudo not used when not root"

# Not root and no sudo: named, not installed.
setup 1000
rm "$work/bin/sudo"
check tests && fail "passed without a way to install"
grep -q "sudo apt-get install g++ libgtest-dev" "$work/out" || fail "no install command shown"

[ "$failures" -eq 0 ] && echo "prerequisite check: all cases passed"
exit $((failures > 0))
