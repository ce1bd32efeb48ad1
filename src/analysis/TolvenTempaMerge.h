#ifndef QUORVEL_TOLVENTEMPAMERGE_H
#define QUORVEL_TOLVENTEMPAMERGE_H
// Merge of the alignment tree ("tolven.root") with the temperature tree
// ("tempa.root") into "dcs.root", with the numbers of its deformation
// summary and the torque file. The summary pages are drawn from the result
// (DeformationPages.h).

#include "WorkFiles.h"

#include <memory>
#include <string>

class TTree;
class qreco;

namespace quorvel {

// Mean and RMS over the entries a summary page draws for one quantity.
struct Spread {
   double mean = 0.0, rms = 0.0;
};

// The quantities whose mean and RMS the summary prints, in that order.
enum SummedQuantity { kTorqRotz, kTorqY, kChaSag, kChaSagZ, kSummedQuantities };
// Their branches in the merged tree.
inline constexpr const char *kSummedBranches[kSummedQuantities] = {"torqrotz", "torqy", "chasag", "chasagz"};

// What the summary says of one chamber position: the entries of its first
// in-plane sensor that carry a reconstruction and pass the quality cut.
struct PositionSummary {
   int bolnr = 0;           // production number at the production time
   const char *sensor = ""; // the sensor's name (a static text)
   Spread spread[kSummedQuantities];
};

// The files of a merge; the defaults are the panel's.
struct MergeFiles {
   std::string alignment = kAlignmentTreeFile;
   std::string temperature = kTemperatureTreeFile;
   std::string merged = kMergedTreeFile;
   std::string torqueDirectory; // "": the plots directory of the working directory
};

// A merge that has run: the merged tree, still being filled and not yet
// written, the in-memory trees the pages draw and the summary's numbers.
class MergeResult {
public:
   static constexpr int kPositions = 5;

   MergeResult();
   ~MergeResult();
   MergeResult(MergeResult &&);
   MergeResult &operator=(MergeResult &&);

   // False when nothing was merged; Notice() says why.
   bool Merged() const;
   // What the run said about its inputs (nothing to merge, or inputs that
   // do not overlap in time), without its "Macro::..." prefix; empty if
   // nothing.
   const std::string &Notice() const { return fNotice; }
   // The files the merge writes (once merged), and whether Finish() wrote
   // them.
   const std::string &MergedFile() const { return fMergedPath; }
   const std::string &TorqueTable() const { return fTorquePath; }
   bool MergedWritten() const { return fMergedWritten; }
   bool TorqueWritten() const { return fTorqueWritten; }

   int T0() const { return fT0; } // time origin of the pages' axes (UNIX seconds)
   int ProductionTime() const { return fProductionTime; }
   const PositionSummary &Position(int c) const { return fPositions[c]; }
   // The production numbers of positions 0 to 4, as the file names use them.
   const int *ProductionNumbers() const { return fProduction; }
   // The entries of position c's first in-plane sensor, with the fields the
   // pages draw; owned by the result.
   TTree *PageTree(int c) const;

   // Writes the torque file, then prints the merged tree's summary and
   // writes the merged file (the filling is waited for first). Once only;
   // true when both files were written. The page trees go with the run.
   bool Finish();

   struct Run;

private:
   friend MergeResult RunTolvenTempaMerge(const MergeFiles &files);
   void Summarize(qreco &q);

   std::unique_ptr<Run> fRun;
   std::string fNotice;
   std::string fMergedPath, fTorquePath;
   bool fMerged = false, fMergedWritten = false, fTorqueWritten = false;
   int fT0 = 0;
   int fProductionTime = 0;
   int fProduction[kPositions] = {};
   PositionSummary fPositions[kPositions];
};

// Reads both input trees and merges them. The torque file is opened with its
// header; nothing is drawn and nothing waits.
MergeResult RunTolvenTempaMerge(const MergeFiles &files = MergeFiles());

} // namespace quorvel

#endif
