/*
 * Drives the program through a tmux session, in steps of keys followed by a wait for the screen
 * they should bring. A missed wait in the middle returns false at once, so no further keys land on
 * the wrong screen. The steps that end in the editor's list finish in WaitForTheList.
 */
#include "e2e/program_steps.h"

#include <algorithm>
#include <vector>

bool OpenFromTheMenu(TmuxSession& session, int downs, const std::string& name) {
  session.SendKeys({"e"});
  if (!session.WaitFor("< New File >")) return false;
  for (int i = 0; i < downs; ++i) session.SendKeys({"Down"});
  session.SendKeys({"Enter"});
  return session.WaitFor(name + " File Maintenance");
}

bool CreateFromTheMenu(TmuxSession& session, const std::string& typed, const std::string& name) {
  session.SendKeys({"e"});
  if (!session.WaitFor("< New File >")) return false;
  session.SendKeys({"Enter"});
  if (!session.WaitFor("Type name of new file (.TAG assumed)")) return false;
  session.SendText(typed);
  session.SendKeys({"Enter"});
  return WaitForTheList(session, name + " File Maintenance");
}

bool RewriteTheEntry(TmuxSession& session, const std::string& text) {
  session.SendKeys({"e", "C-End"});
  session.SendText(text);
  session.SendKeys({"Enter"});
  return WaitForTheList(session, text);
}

bool WaitForTheList(TmuxSession& session, const std::string& text) {
  return session.WaitFor([&](const std::vector<std::string>& rows) {
    // Text just typed already stands in the field, so RewriteTheEntry needs the hidden cursor too.
    return std::any_of(
               rows.begin(), rows.end(),
               [&](const std::string& row) { return row.find(text) != std::string::npos; }) &&
           session.Format("#{cursor_flag}") == "0";
  });
}
