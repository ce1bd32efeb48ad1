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
class TreeMaker;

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

// The recorded query over [t1, t2] (UNIX seconds) into a new tree of
// `maker` (owned by it, released by its next extraction); null on failure,
// the reason on the terminal. The tree's record is that of this run.
TTree *ExtractAgain(TreeMaker &maker, const ProvenanceRecord &r, long long t1, long long t2);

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
