/*
 * Runs ROOT's file dialog and recovers the name the user meant: AskFileName restores the working
 * directory after the dialog, then has TypedFileName undo the joining of folder and typed name.
 */
#include "FileNameDialog.h"

#include "TGClient.h"
#include "TSystem.h"

namespace quorvel {

std::string TypedFileName(const char *dir, const char *returned)
{
   const std::string name = returned ? returned : "";
   const std::string folder = dir ? dir : "";
   if (folder.empty() || name.compare(0, folder.size(), folder) != 0)
      return name;
   // With dir "/data" and returned "/data//tmp/x.root", rest goes from 5 to 6, name[6] is a second
   // slash, and "/tmp/x.root" comes back; "/data/x.root" has none and stays whole.
   std::size_t rest = folder.size();
   if (folder.back() != '/' && rest < name.size() && name[rest] == '/')
      ++rest;
   // The dialog puts its folder in front of whatever was typed, an absolute
   // path too ("/data" + "/" + "/tmp/x.root").
   if (rest < name.size() && name[rest] == '/')
      return name.substr(rest);
   return name;
}

bool AskFileName(const TGWindow *main, EFileDialogMode mode, const char **filetypes, const char *dir, TString &chosen)
{
   TGFileInfo fi;
   fi.fFileTypes = filetypes;
   if (!chosen.IsNull())
      fi.SetFilename(chosen);
   if (dir && *dir)
      fi.SetIniDir(dir);
   const TString cwd = gSystem->WorkingDirectory();
   new TGFileDialog(gClient->GetRoot(), main, mode, &fi);
   gSystem->ChangeDirectory(cwd);
   if (!fi.fFilename || !*fi.fFilename)
      return false;
   chosen = TypedFileName(fi.fIniDir, fi.fFilename).c_str();
   return true;
}

} // namespace quorvel
