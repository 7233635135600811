// A save of a tag list with no screen and no questions, for the tests and benchmarks that write
// a list the way the editor's save writes it.
#pragma once

#include <string>

#include "files/file_replace.h"
#include "files/files.h"
#include "taglist/saved_list.h"
#include "taglist/tagfile.h"
#include "taglist/taglist.h"

// Replaces the file at path, which must exist, by the list as SavedListWriter writes it, through
// ReplaceFile: the old file becomes its backup. Returns 0 or the error number (also in DosError);
// 92 with nothing written for a list past TagFileByteLimit.
inline int ReplaceTagFile(const std::string& path, const TagList& list, const std::string& banner) {
  if (SavedListBytes(list, banner) > TagFileByteLimit()) {
    SetDosErrorCode(kErrTooLarge);
    return kErrTooLarge;
  }
  FileReplacement save{.path = path, .writeContents = SavedListWriter(list, banner)};
  ReplaceFile(save);
  return DosErrorCode();
}
