#include "cli/tag_file_save.h"

#include "files/file_replace.h"
#include "taglist/saved_list.h"

TagFileSave SaveTagFileLines(const TagFileLines& file, bool exists) {
  const std::string banner = kBanner;
  FileReplacement replacement{.path = file.path,
                              .writeContents = SavedListWriter(file.list, banner),
                              .createMissing = !exists,
                              .mustBeNew = !exists,
                              .expected = file.version};
  TagFileSave save;
  save.number = ReplaceFile(replacement);
  save.backup = replacement.backup;
  save.backupMoved = replacement.backupMoved;
  return save;
}

std::string BackupNotice(const std::string& path, const TagFileSave& save) {
  if (save.number != 0 || !save.backupMoved) return "";
  return ShownPath(path) + " saved; its backup is " + ShownPath(save.backup);
}
