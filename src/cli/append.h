// Adding sayings at the end of a tag file and saving it: what add and import -o share.
#pragma once

#include <string_view>
#include <vector>

#include "cli/sayings.h"
#include "cli/tag_file_save.h"
#include "taglist/saved_list.h"

// Adds the sayings after the last line of the file that is not empty and saves it
// (SaveTagFileLines): with its backup when it `exists`, else as a new tag file whose first line
// is the banner, in the format the list has. On failure the file on disk is as it was.
TagFileSave AppendAndSave(TagFileLines& file, bool exists,
                          const std::vector<std::string_view>& sayings);

// The same for sayings given as the text of their lines (`bytes` of it, line ends included),
// which is written after the file's lines without being held in its list.
TagFileSave AppendTextAndSave(TagFileLines& file, bool exists, const AddedText& added,
                              int64_t bytes);
