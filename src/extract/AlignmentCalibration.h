#ifndef QUORVEL_ALIGNMENTCALIBRATION_H
#define QUORVEL_ALIGNMENTCALIBRATION_H
// The alignment calibration of the settings' monitor directory, read once,
// and the extractions made with it, for the callers that need no TreeMaker
// (the re-extraction, the follower, the application layer): each
// extraction's tree is its caller's.
//
//    quorvel::AlignmentCalibration calibration(true);
//    quorvel::TreeResult r = calibration.Extract(request);

#include "CalibrationTable.h"
#include "CdbExtraction.h"

namespace quorvel {

// Reads the calibration files of the settings into `tables` and what they
// were into `snapshot` (the vertical file under its absolute name); 0 or
// the problem as ReadCalibrationFiles gives it.
int ReadCalibration(CalibrationTables tables, CalibrationSnapshot &snapshot);

class AlignmentCalibration {
public:
   // `read`: the files are read now, with the line a TreeMaker prints for a
   // problem; else the tables stay zero and no files are recorded, which is
   // all the tables other than the alignment ones need.
   explicit AlignmentCalibration(bool read);
   AlignmentCalibration(const AlignmentCalibration &) = delete;
   AlignmentCalibration &operator=(const AlignmentCalibration &) = delete;

   bool IsRead() const { return fRead; }
   // The extraction of `request` with these tables (and, once read, the
   // record of their files): see ExtractTable.
   TreeResult Extract(ExtractionRequest request);

private:
   Float_t fX[kCalibrationChambers][4] = {};
   Float_t fY[kCalibrationChambers][4] = {};
   Float_t fScale[kCalibrationChambers][4] = {};
   Float_t fRotZ[kCalibrationChambers][4] = {};
   Float_t fRotM[kCalibrationChambers][4] = {};
   CalibrationSnapshot fSnapshot;
   bool fRead;
};

} // namespace quorvel

#endif
