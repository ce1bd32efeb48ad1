/*
 * Writes the torque table through a stream on the work path of a FileReplacement. Stream errors
 * are not looked at line by line but gather until Close, which either commits the work file or
 * discards it.
 */
#include "TorqueFile.h"

#include "OutputDirectory.h"
#include "TolvenTempaMerge.h"

#include <cerrno>
#include <cstdio>

namespace quorvel {

TorqueFile::TorqueFile(const std::string &name, const char *where)
   : fName(name), fWhere(where), fDirectory(PrepareOutputDirectory(name, where)), fOutput(name, where)
{
   if (fOutput.Ok())
      fOut.open(fOutput.WorkPath().c_str(), std::ios::out | std::ios::trunc);
   if (fOutput.Ok() && !fOut)
      fError = errno;
   fOut << "BOLNR   Torq_rotz   RMSTorq_rotz    TorqDy   RMSTorqy " << std::endl;
}

void TorqueFile::Line(int bolnr, const Spread &rotz, const Spread &y)
{
   fOut << bolnr << " " << rotz.mean << " " << rotz.rms << " " << y.mean << " " << y.rms << std::endl;
}

bool TorqueFile::Close()
{
   // Closed before the check: fail() stays set from an earlier write and also catches an error of
   // the close itself.
   fOut.close();
   if (!fOutput.Ok())
      return false; // reported by the replacement
   if (fOut.fail() || fError) {
      const int err = fOutput.ReachedSizeLimit() ? EFBIG : (fError ? fError : EIO);
      printf("%s: cannot write the torque file %s: %s\n", fWhere, fName.c_str(), WriteErrorText(err));
      fOutput.Discard(true);
      return false;
   }
   return fOutput.Commit();
}

} // namespace quorvel
