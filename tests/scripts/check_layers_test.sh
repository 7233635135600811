#!/usr/bin/env bash
# The layer check on copies of the sources with one fault planted in each: it passes on the copy
# as it is and fails, naming the fault, on an include of a higher folder, a circle of includes
# within a folder, curses outside the terminal folder, the command line including the shell, a
# folder past a fifth of the lines and a README table that says otherwise.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A fresh copy of the sources and the README in $work/tree.
fresh() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -r "$ROOT/src" "$ROOT/README.md" "$work/tree/"
}

# Runs the check on the copy; its status in $status, its output in $work/out.
check() {
  python3 "$ROOT/scripts/check-layers" "$work/tree" >"$work/out" 2>&1
  status=$?
}

# expect_failure NAME TEXT: the check failed and said TEXT.
expect_failure() {
  check
  if [ "$status" -eq 0 ]; then
    fail "$1: the check passed"
  elif ! grep -qF -- "$2" "$work/out"; then
    fail "$1: no '$2' in: $(cat "$work/out")"
  fi
}

fresh
check
[ "$status" -eq 0 ] || fail "the unchanged sources fail: $(cat "$work/out")"

fresh
printf '#include "shell/shell_state.h"\n' >>"$work/tree/src/text/strings.h"
expect_failure "upward include" "src/text/strings.h:"
grep -qF "text may not include shell (shell/shell_state.h)" "$work/out" ||
  fail "upward include: the folders are not named: $(cat "$work/out")"

fresh
printf '#pragma once\n#include "ui/planted_b.h"\n' >"$work/tree/src/ui/planted_a.h"
printf '#pragma once\n#include "ui/planted_a.h"\n' >"$work/tree/src/ui/planted_b.h"
expect_failure "cycle" "include cycle: ui/planted_a.h -> ui/planted_b.h -> ui/planted_a.h"

fresh
# A circle through a file included by its plain name from its own folder.
printf '#pragma once\n#include "planted_b.h"\n' >"$work/tree/src/ui/planted_a.h"
printf '#pragma once\n#include "ui/planted_a.h"\n' >"$work/tree/src/ui/planted_b.h"
expect_failure "cycle by plain name" "include cycle: ui/planted_a.h -> ui/planted_b.h"

fresh
printf '#include <curses.h>\n' >>"$work/tree/src/ui/window.h"
expect_failure "curses" "src/ui/window.h:"
grep -qF "<curses.h> outside src/terminal/" "$work/out" || fail "curses: $(cat "$work/out")"

fresh
printf '#include "shell/shell_state.h"\n' >>"$work/tree/src/cli/command.h"
expect_failure "cli includes shell" "the command line includes the shell (shell/shell_state.h)"

fresh
total=$(cat $(find "$work/tree/src" -type f) | wc -l)
yes '// planted' | head -n "$total" >"$work/tree/src/mail/planted.h"
expect_failure "folder too large" "src/mail/ holds"

fresh
sed -i 's/| `mail`, `clipboard`, `ui`, `taglist` and what they may include |/| `mail`, `ui`, `taglist` and what they may include |/' \
  "$work/tree/README.md"
expect_failure "README disagrees" "README.md says cli may include"

fresh
mkdir "$work/tree/src/planted"
printf 'int x;\n' >"$work/tree/src/planted/planted.cpp"
expect_failure "folder not in the table" "src/planted/ is not in LAYERS"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "check-layers: all cases passed"
