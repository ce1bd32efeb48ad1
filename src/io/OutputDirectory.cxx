/*
 * Looks up the directory part of a file's path, creates it when nothing is there, and returns
 * false when no directory can be had.
 */
#include "OutputDirectory.h"

#include "TString.h"
#include "TSystem.h"

#include <cstdio>

namespace quorvel {

bool PrepareOutputDirectory(const std::string &file, const char *where)
{
   TString dir = gSystem->GetDirName(file.c_str());
   FileStat_t st;
   if (gSystem->GetPathInfo(dir, st) != 0) {
      // kTRUE creates missing parents too, so plots/a/b works without plots/.
      if (gSystem->mkdir(dir, kTRUE) != 0) {
         std::printf("%s: cannot create the directory %s, %s is not written\n", where, dir.Data(), file.c_str());
         return false;
      }
      std::printf("%s: created the directory %s\n", where, dir.Data());
   } else if (!R_ISDIR(st.fMode)) {
      std::printf("%s: %s is not a directory, %s is not written\n", where, dir.Data(), file.c_str());
      return false;
   }
   return true;
}

} // namespace quorvel
