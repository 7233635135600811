// Keeping an editor's list where its tag file cannot take it: a rescue file NAME.SAV, made new
// (never over anything), beside the tag file or in the working directory, the one the program was
// started in.
#pragma once

#include <string>

#include "files/file_replace.h"
#include "shell/shell_state.h"
#include "taglist/saved_list.h"
#include "taglist/taglist.h"

// The name of a rescue file for the tag file path: path without the extension of its file name,
// then ".SAV" for attempt 0 (FUNNY.TAG gives FUNNY.SAV) and "-N.SAV" for attempt N (FUNNY-1.SAV);
// the file name cut short where it would be longer than a file name may be.
std::string RescueName(const std::string& path, int attempt);

// Writes the list as a save would write it into a new file RescueName(path, n), n the first
// attempt from 0 that names nothing yet (up to 999), readable and writable by its owner alone
// (0600) and synced. Returns 0 with the name in `made`, or the error number (also in DosError)
// with nothing left behind.
int WriteRescueFile(const std::string& path, const TagList& list, const std::string& banner,
                    std::string& made);

// At an end of the run that is not the user's (a hang-up, a signal, a failure): when the editor
// holds unsaved changes (listChanged), keeps them with WriteRescueFile beside the tag file, or in
// the working directory where that cannot be done (its directory gone, full or read-only).
// Returns a line for the user saying where they are or that they could not be kept; "" when
// nothing was unsaved.
std::string KeepUnsavedChanges(const ShellState& state);

// Opening a tag file that has a rescue file NAME.SAV beside it (whatever the times of the two, so
// that a later add from a timer cannot hide it) asks "NAME.SAV holds unsaved changes to NAME.
// Open them (Y/N/Esc)?". Y: rescueFile becomes the SAV, which the load then reads instead of the
// tag file; N: the tag file opens as it is and the SAV stays for later; Esc: nothing opens. False
// for Esc. rescueFile is "" unless Y.
bool OfferRescueFile(ShellState& state);
