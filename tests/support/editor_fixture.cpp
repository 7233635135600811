#include "support/editor_fixture.h"

#include <fstream>
#include <stdexcept>

#include "services/files.h"
#include "shell/editor.h"
#include "shell/menu.h"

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

std::vector<std::string> Entries(const TagList& list) {
  std::vector<std::string> entries;
  for (std::size_t i = 1; i <= list.Capacity(); ++i) entries.emplace_back(list.Get(i));
  return entries;
}

std::vector<int64_t> TaggedEntries(const TagList& list) {
  std::vector<int64_t> tagged;
  for (std::size_t i = 0; i < list.tagged.size(); ++i)
    if (list.tagged[i] != 0) tagged.push_back(static_cast<int64_t>(i) + 1);
  return tagged;
}

std::string File(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

TagList ListOf(const std::vector<std::string>& entries) {
  TagList list;
  list.Create(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) list.Set(i + 1, entries[i]);
  return list;
}
