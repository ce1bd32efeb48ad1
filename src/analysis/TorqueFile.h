#ifndef QUORVEL_TORQUEFILE_H
#define QUORVEL_TORQUEFILE_H
// The torque file of the merge: a header line, then one line per chamber
// position (production number, mean and RMS of "torqrotz" and of "torqy").

#include "FileReplacement.h"

#include <fstream>
#include <string>

namespace quorvel {

struct Spread;

// Written beside its target and renamed when complete. A file that cannot be
// written is reported, never left silently missing.
class TorqueFile {
public:
   // Prepares the directory, opens the work file and writes the header.
   // where: the function name the messages start with.
   TorqueFile(const std::string &name, const char *where);

   void Line(int bolnr, const Spread &rotz, const Spread &y);
   // Moves the file into place, or says why it could not be written; true
   // when it was.
   bool Close();

private:
   std::string fName;
   const char *fWhere;
   bool fDirectory; // set before fOutput: the directory is made first
   FileReplacement fOutput;
   std::ofstream fOut;
   int fError = 0;
};

} // namespace quorvel

#endif
