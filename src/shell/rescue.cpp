/*
 * Puts an unsaved list into a new file and, at a later opening, offers that file to the user.
 * KeepUnsavedChanges tries the tag file's directory and then the working directory, both through
 * WriteRescueFile, which walks the names RescueName gives until one is free. OfferRescueFile looks
 * for the unnumbered name and leaves the choice in state.rescueFile.
 */
#include "shell/rescue.h"

#include <exception>
#include <filesystem>

#include "files/files.h"
#include "shell/dialogs.h"
#include "taglist/tagfile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRescueAttempts = 1000;
constexpr std::size_t kLongestFileName = 255;  // NAME_MAX of the file systems in use

// The directory part of a path, "." for a name alone.
fs::path DirectoryOf(const std::string& path) {
  // "FUNNY.TAG" has an empty parent, which could not be looked up as a directory; "." can.
  fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// True when both names lead to one directory; false when either cannot be looked at.
bool SameDirectory(const fs::path& a, const fs::path& b) {
  // Device and inode are compared rather than the text, so that "." and a full path to the same
  // place match.
  FileIdentity first = FileIdentityOf(a.string()), second = FileIdentityOf(b.string());
  return first.known && second.known && first.device == second.device &&
         first.inode == second.inode;
}

}  // namespace

std::string RescueName(const std::string& path, int attempt) {
  const fs::path whole = path;
  std::string stem = whole.stem().string();
  const std::string suffix = (attempt > 0 ? "-" + std::to_string(attempt) : "") + ".SAV";
  // Sizes are in bytes: a stem of 254 with ".SAV" makes 258, so the stem is cut to 251; with
  // "-12.SAV" it is cut to 248.
  if (stem.size() + suffix.size() > kLongestFileName) {
    // The loop below steps back over UTF-8 continuation bytes, so that the cut does not split a
    // character. stem[cut] is in range because the stem is longer than cut here.
    std::size_t cut = kLongestFileName - suffix.size();
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  const fs::path parent = whole.parent_path();
  return parent.empty() ? stem + suffix : (parent / (stem + suffix)).string();
}

int WriteRescueFile(const std::string& path, const TagList& list, const std::string& banner,
                    std::string& made) {
  made.clear();
  const ContentWriter writer = SavedListWriter(list, banner);
  // Starts as "exists" so that the loop is entered; any other error ends it at once, since only a
  // taken name is a reason to try the next.
  int number = kErrExists;
  for (int attempt = 0; attempt < kRescueAttempts && number == kErrExists; ++attempt) {
    const std::string name = RescueName(path, attempt);
    WriteNewFile(name, 0600, writer);
    // Read straight after the write, so that it is the result of that write.
    number = DosErrorCode();
    if (number == 0) made = name;
  }
  return number;
}

std::string KeepUnsavedChanges(const ShellState& state) {
  if (!state.listChanged) return "";
  const std::string what = "the unsaved changes to " + state.tagFileName;
  int error = 0;
  std::string made;
  try {
    error = WriteRescueFile(state.tagFilePath, state.tagList, state.banner, made);
    // Where its own directory cannot take it, the working directory may.
    if (error != 0 && !SameDirectory(DirectoryOf(state.tagFilePath), ".")) {
      std::string here;
      // The bare file name is a relative path, which puts the file in the working directory.
      int second = WriteRescueFile(fs::path(state.tagFilePath).filename().string(), state.tagList,
                                   state.banner, here);
      // If the second try fails as well, error keeps the first reason, the one that belongs to the
      // path named in the final message.
      if (second == 0) {
        error = 0;
        const std::string directory = CurrentDir("");
        made = directory.empty() ? here : (fs::path(directory) / here).string();
      }
    }
  } catch (const std::exception&) {
    // A standard exception becomes an error number, so the caller still gets a line to show.
    error = kErrNoMemory;
  }
  if (error == 0) return what + " are in " + made;
  return what + " are lost: cannot write " + RescueName(state.tagFilePath, 0) + ": " +
         DosErrorText(error);
}

bool OfferRescueFile(ShellState& state) {
  // Cleared before anything is asked, so that a choice made for an earlier tag file does not carry
  // over.
  state.rescueFile.clear();
  const std::string rescue = RescueName(state.tagFilePath, 0);
  std::error_code error;
  // A missing file, a directory or a symbolic link of that name raises no question, and the
  // opening goes on.
  if (!fs::is_regular_file(fs::symlink_status(rescue, error))) return true;
  const std::string name = fs::path(rescue).filename().string();
  const std::string answer = AskConfirm(state,
                                        BoxName(name) + " holds unsaved changes to " +
                                            BoxName(state.tagFileName) + ".  Open them (Y/N/Esc)?",
                                        "Rescued Changes", std::string("YN") + kEscText);
  if (answer == kEscText) return false;
  if (answer == "Y") state.rescueFile = rescue;
  return true;
}
