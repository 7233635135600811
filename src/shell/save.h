// Saving the open tag file: the question when another program has written it since, the safe
// replacement with its backup (files/file_replace.h), what to do when the file or its
// directory has gone, and what the user is told.
#pragma once

#include "shell/shell_state.h"

// Saves the TagList to tagFilePath under "Saving NAME File", which stays for 18 ticks after (a
// list that would read back in another encoding first asks, SettleEncodingBeforeSave);
// then listChanged is false, the file's identity is remembered anew and the main screen is back.
// The file is locked (LockFile) from the check below to the rename that puts the new version in
// place, so no other program's change comes between them; one that holds the lock longer than
// the lock wait makes an "Error" box say so. When another program has written the file since it
// was loaded (RememberTagFileIdentity), however shortly before, it first asks "NAME changed on
// disk.  Overwrite it (Y/N)?", with the lock let go while the question waits: N saves nothing; Y
// looks at the file again under the lock, and asks again when it changed once more. When the file
// has gone, it offers to write it again under its name; when its directory has gone, to keep the
// list as NAME.SAV in the working directory (which also closes the editor). When the backup had to
// take another name (the usual one is the file itself), a box says which. When the save fails an
// "Error" box says why; then the list, listChanged and the files on disk stay as they were (so
// too when the file would be larger than a tag file may be, TagFileByteLimit: nothing is
// written, and the box says the size). True when the list was kept.
bool SaveTagFile(ShellState& state);

// Notes the identity of the file at tagFilePath in tagFileIdentity (unknown when the file cannot
// be looked at). Called when a tag file is loaded, before it is read.
void RememberTagFileIdentity(ShellState& state);
