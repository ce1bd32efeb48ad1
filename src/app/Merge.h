#ifndef QUORVEL_MERGE_H
#define QUORVEL_MERGE_H
// The merge of an alignment tree with a temperature tree into "dcs.root"
// and the torque table, without a panel, a canvas on screen or a wait at
// the terminal: the same corrections, tags, provenance and printed lines as
// the panel's " Merger ", the deformation pages into a PDF file or none, and
// the averages those pages print as numbers.
//
//    quorvel::MergeRequest q{"tolven.root", "tempa.root", "merged", "merged/deform.pdf"};
//    quorvel::MergeOutcome r = quorvel::Merge(q);
//    if (!r) { puts(r.Reason().c_str()); return; }
//    for (const quorvel::MergeAverage &a : r.Value().averages) ...

#include "Result.h"

#include <string>
#include <vector>

namespace quorvel {

struct MergeRequest {
   std::string alignmentFile;   // an alignment tree file; "": the panel's tolven.root
   std::string temperatureFile; // a temperature tree file; "": the panel's tempa.root
   // Where dcs.root and the torque table go (made if missing). "": where
   // the panel's merge writes them, dcs.root in the current directory and
   // the torque table under the working directory's plots/.
   std::string outputDirectory = "";
   std::string pagesPdf = ""; // the five deformation pages into this PDF file; "": no pages
};

// One average the deformation summary prints: over the entries of a
// chamber position's first in-plane sensor that carry a reconstruction and
// pass the quality cut.
struct MergeAverage {
   int position = 0;     // chamber position 0 to 4
   int bolnr = 0;        // its production number at the production time
   std::string sensor;   // the sensor, "ChP0_Inp1" for position 0
   std::string quantity; // the merged tree's branch: "torqrotz", "torqy", "chasag" or "chasagz"
   double mean = 0.0, rms = 0.0;
};

struct MergedFiles {
   std::string mergedFile; // the merged tree's file
   std::string torqueFile; // the torque table
   std::string pagesFile;  // the PDF of the pages; "" when none was asked for
   // Position by position, each in the order of MergeAverage::quantity.
   std::vector<MergeAverage> averages;
   std::string notice; // what the merge said of its inputs (a warning), or ""
};

using MergeOutcome = Result<MergedFiles>;

// Refused, with the words the panel's merge prints, for missing or wrong
// input files or an output that cannot be written; nothing is replaced then.
MergeOutcome Merge(const MergeRequest &request);

} // namespace quorvel

#endif
