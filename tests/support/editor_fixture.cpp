#include "support/editor_fixture.h"

#include <fstream>
#include <stdexcept>

#include "services/files.h"
#include "services/strings.h"
#include "shell/editor.h"
#include "taglist/tagfile.h"

void EditorRun::Open(const std::string& name, const std::string& bytes,
                     const std::vector<std::string>& args) {
  Start(args);
  std::ofstream out(state.directory + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + name);
  out.close();
  Load(name);
}

void EditorRun::Load(const std::string& name) {
  state.tagFileName = name;
  state.tagFilePath = state.directory + name;
  int64_t lines = ReadTagFile(state.tagFilePath);
  if (DosErrorFlag() && DosErrorCode() != kErrEndOfFile)
    throw std::runtime_error("cannot read " + name);
  state.loadedLines = lines;
  state.tagList.Create(static_cast<std::size_t>(lines + kSpareSlots));
  FillTagList(state.tagList);
  if (lines >= 1 && TrimBlanks(state.tagList.Get(static_cast<std::size_t>(lines))).empty())
    state.loadedLines = lines - 1;
  for (auto i = static_cast<std::size_t>(state.loadedLines) + 1; i <= state.tagList.Capacity(); ++i)
    state.tagList.Set(i, kPlaceholder);
}

bool EditorRun::Edit() {
  try {
    TagEditor(state);
  } catch (const InputEnded&) {
    return false;
  }
  return true;
}

std::vector<std::string> Entries(const TagList& list) {
  return std::vector<std::string>(list.entries.begin(), list.entries.end());
}

std::vector<int64_t> TaggedEntries(const TagList& list) {
  std::vector<int64_t> tagged;
  for (std::size_t i = 0; i < list.tagged.size(); ++i)
    if (list.tagged[i] != 0) tagged.push_back(static_cast<int64_t>(i) + 1);
  return tagged;
}
