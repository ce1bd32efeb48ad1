#ifndef QUORVEL_SAVE_H
#define QUORVEL_SAVE_H
// A tree written to a ROOT file of its own (" Save Tree "): the file is
// replaced only by a complete copy, so that a failure leaves the one there
// as it was, also when the tree reads its entries from that very file.
//
//    quorvel::SaveResult r = quorvel::Save({tree, "run.root"});
//    if (!r) puts(r.Reason().c_str());

#include "Result.h"

#include <string>

class TTree;

namespace quorvel {

struct SaveRequest {
   TTree *tree = nullptr; // the caller's
   std::string file;      // a plain file name: '#' and '?' are part of it
   // Whose name the framework's messages of a failure carry.
   const char *where = "quorvel::Save";
};

// The name of the file written, or why nothing was saved (also reported
// under `where`).
using SaveResult = Result<std::string>;

SaveResult Save(const SaveRequest &request);

} // namespace quorvel

#endif
