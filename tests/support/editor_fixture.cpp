/*
 * Takes a test from start-up to a finished editor call: Open starts the run, writes the file and
 * leaves loading to Load, whose state Edit passes on.
 */
#include "support/editor_fixture.h"

#include <stdexcept>

#include "files/files.h"
#include "shell/editor.h"
#include "shell/menu.h"

void EditorRun::Open(const std::string& name, const std::string& bytes,
                     const std::vector<std::string>& args) {
  Start(args);
  // The name is appended without a separator, so state.directory must already end in one.
  if (!WriteFileBytes(state.directory + name, bytes))
    throw std::runtime_error("cannot write " + name);
  Load(name);
}

void EditorRun::Load(const std::string& name) {
  state.tagFileName = name;
  state.tagFilePath = state.directory + name;
  if (!LoadTagFile(state)) throw std::runtime_error("cannot read " + name);
}

bool EditorRun::Edit() {
  try {
    TagEditor(state);
  } catch (const InputEnded&) {
    return false;
  }
  return true;
}
