/*
 * Holds the working directory fixed around ROOT's modal file dialog, which changes the directory
 * while the user browses.
 */
#include "FileNameDialog.h"

#include "TGClient.h"
#include "TSystem.h"

namespace quorvel {

bool AskFileName(const TGWindow *main, EFileDialogMode mode, const char **filetypes, const char *dir, TString &chosen)
{
   TGFileInfo fi;
   fi.fFileTypes = filetypes;
   if (!chosen.IsNull())
      fi.SetFilename(chosen);
   if (dir && *dir)
      fi.SetIniDir(dir);
   const TString cwd = gSystem->WorkingDirectory();
   // The constructor returns once the dialog has closed, with fi filled in.
   new TGFileDialog(gClient->GetRoot(), main, mode, &fi);
   gSystem->ChangeDirectory(cwd);
   if (!fi.fFilename || !*fi.fFilename)
      return false;
   chosen = fi.fFilename;
   return true;
}

} // namespace quorvel
