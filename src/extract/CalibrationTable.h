#ifndef QUORVEL_CALIBRATIONTABLE_H
#define QUORVEL_CALIBRATIONTABLE_H
// The alignment calibration files: one "db.dat" per in-plane chamber under
// the monitor directory and "vertcal.dat" for the three vertical groups.
//
// The reader fills the five tables of a TreeMaker (or any caller's own) and
// prints the lines the users know from the start of a session. It needs no
// database and no ROOT object, so it can be exercised on its own.

#include "Provenance.h"

#include "Rtypes.h"

#include <string>
#include <vector>

namespace quorvel {

constexpr int kCalibrationChambers = 301;  // production numbers 0..300
constexpr int kFirstVerticalChamber = 200; // vertical groups 200, 201, 202
constexpr float kCorruptCalibration = 999.0f;

// The five tables, [chamber][sensor 0..3]; the arrays stay the caller's.
struct CalibrationTables {
   Float_t (&x)[kCalibrationChambers][4];
   Float_t (&y)[kCalibrationChambers][4];
   Float_t (&scale)[kCalibrationChambers][4];
   Float_t (&rotZ)[kCalibrationChambers][4];
   Float_t (&rotM)[kCalibrationChambers][4];
};

// Reads monitorDir/bolN/db.dat for N = 0..100 and then verticalFile. A file
// whose 24 (resp. each record's 6) fields are all read is whole, also when
// its last number ends the file. Returns 0 when everything was read; 200 if
// a vertical record failed; otherwise the last chamber whose file failed,
// with chamber 0 given as -1. A failed chamber gets kCorruptCalibration in
// all five tables; a failed vertical record leaves its place as it was.
// A file that is no regular file (a FIFO, a link to a device) counts as a
// missing one and is never opened. digests, if given, gets the SHA-256 of
// each file read, of the very bytes the constants came from: chamber files
// as "bolN/db.dat", the vertical file under verticalFile.
int ReadCalibrationFiles(const std::string &monitorDir, const char *verticalFile, CalibrationTables tables,
                         std::vector<CalibrationDigest> *digests = nullptr);

} // namespace quorvel

#endif
