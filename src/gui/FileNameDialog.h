#ifndef QUORVEL_FILENAMEDIALOG_H
#define QUORVEL_FILENAMEDIALOG_H
// The file name a user picks in ROOT's file dialog, for the windows that
// save or open files.

#include "TGFileDialog.h"
#include "TString.h"

class TGWindow;

namespace quorvel {

// Opens the dialog over `main` and waits for it. filetypes: description and
// pattern pairs, ended by two nulls. chosen: the name proposed ("" for none);
// dir: where the dialog starts (null or "": the working directory). The
// working directory stays where it was, whatever the user browses to: the
// windows read and write relative files there. True with the picked name in
// `chosen`; false, `chosen` unchanged, when the user cancelled.
bool AskFileName(const TGWindow *main, EFileDialogMode mode, const char **filetypes, const char *dir, TString &chosen);

} // namespace quorvel

#endif
