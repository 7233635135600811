/*
 * Saves a changed tag file and words the outcome for the user. The save of a list only prepares a
 * writer and a byte count; the general save replaces the file and gathers the result. That result
 * then feeds the two text functions, one for a success worth telling, one for a failure.
 */
#include "cli/tag_file_save.h"

#include "files/file_replace.h"
#include "taglist/saved_list.h"
#include "taglist/tagfile.h"

TagFileSave SaveTagFileLines(const TagFileLines& file, bool exists) {
  const std::string banner = kBanner;
  return SaveTagFileContents(file, exists, SavedListWriter(file.list, banner),
                             SavedListBytes(file.list, banner));
}

TagFileSave SaveTagFileContents(const TagFileLines& file, bool exists,
                                const ContentWriter& writeContents, int64_t bytes) {
  FileReplacement replacement{.path = file.path,
                              .writeContents = writeContents,
                              .createMissing = !exists,
                              .mustBeNew = !exists,
                              .expected = file.version};
  TagFileSave save;
  save.bytes = bytes;
  // Tested before ReplaceFile, so a refusal touches nothing on disk; bytes is already set because
  // SaveError quotes it.
  if (save.bytes > TagFileByteLimit()) {
    save.number = kErrTooLarge;
    return save;
  }
  ReplaceFile(replacement);
  // ReplaceFile reports through the DOS error code and fills in the replacement's own fields, so
  // both are read after it.
  save.number = DosErrorCode();
  save.backup = replacement.backup;
  save.backupMoved = replacement.backupMoved;
  save.ownership = OwnershipNotKept(replacement);
  save.keptVersions = replacement.keptVersions;
  return save;
}

std::string BackupNotice(const std::string& path, const TagFileSave& save) {
  // A failed save gets no notice, whatever else it filled in.
  if (save.number != 0 ||
      (!save.backupMoved && save.ownership.empty() && save.keptVersions.empty()))
    return "";
  std::string notice = ShownPath(path) + " saved";
  if (save.backupMoved) notice += "; its backup is " + ShownPath(save.backup);
  if (!save.ownership.empty()) notice += "; " + save.ownership;
  for (const std::string& kept : save.keptVersions)
    notice += "; a version a cut-short save left is kept as " + ShownPath(kept);
  return notice;
}

std::string SaveError(const std::string& path, const TagFileSave& save) {
  if (save.number == kErrTooLarge) return ShownPath(path) + ": " + TooLargeText(save.bytes);
  return FileError(path, save.number);
}
