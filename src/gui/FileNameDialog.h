#ifndef QUORVEL_FILENAMEDIALOG_H
#define QUORVEL_FILENAMEDIALOG_H
// The file name a user picks in ROOT's file dialog, for the windows that
// save or open files.

#include "TGFileDialog.h"
#include "TString.h"

#include <string>

class TGWindow;

namespace quorvel {

// Opens the dialog over `main` and waits for it. filetypes: description and
// pattern pairs, ended by two nulls. chosen: the name proposed ("" for none);
// dir: where the dialog starts (null or "": the working directory). The
// working directory stays where it was, whatever the user browses to: the
// windows read and write relative files there. True with the picked name in
// `chosen`; false, `chosen` unchanged, when the user cancelled.
// A name typed in the dialog counts as it is: absolute as it stands,
// relative in the dialog's folder.
bool AskFileName(const TGWindow *main, EFileDialogMode mode, const char **filetypes, const char *dir, TString &chosen);

// The name the user typed, from what the dialog returned: `returned` is the
// dialog's folder `dir` joined with the typed name, even an absolute one.
std::string TypedFileName(const char *dir, const char *returned);

} // namespace quorvel

#endif
