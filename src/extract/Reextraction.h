#ifndef QUORVEL_REEXTRACTION_H
#define QUORVEL_REEXTRACTION_H
// The extraction a provenance record describes, run again against the server
// of the current settings (the Irvo credentials for table flag 4, the main
// ones otherwise), and what has changed since: the entries, and the
// calibration files by their SHA-256.
//
//    quorvel::ReextractionReport rep;
//    if (quorvel::Reextract(tree, record, &rep)) puts(quorvel::FormatReport(rep).c_str());

#include "Provenance.h"
#include "TreeComparison.h"

#include <string>
#include <vector>

class TTree;

namespace quorvel {

struct CalibrationChange {
   std::string file;
   std::string change; // "changed", "missing now", "new"
};

struct ReextractionReport {
   std::string problem; // why it could not run; empty if it ran
   std::string host, database, table;
   TreeDifference data;
   std::string calibrationDirBefore, calibrationDirNow;
   std::vector<CalibrationChange> calibration;
   bool DataIdentical() const { return problem.empty() && data.Identical(); }
};

// The server a re-extraction of `r` asks: that of the current settings.
std::string ReextractionHost(const ProvenanceRecord &r);

// Runs the extraction of `tree`'s record (`r`) again and compares; false
// when it could not run (rep->problem says why). A record that is not one an
// extraction writes is refused (RecordedQuery), and so is one with a cut
// unless `cutConfirmed`: the user has seen and accepted it.
bool Reextract(TTree *tree, const ProvenanceRecord &r, ReextractionReport *rep, bool cutConfirmed = false);

// The calibration files of `before` against those of `now`, by name.
std::vector<CalibrationChange> CompareCalibration(const std::vector<CalibrationDigest> &before,
                                                  const std::vector<CalibrationDigest> &now);

// A readable report, one finding per line.
std::string FormatReport(const ReextractionReport &rep);

} // namespace quorvel

#endif
