#ifndef QUORVEL_ALIGNMENTCORRECTION_H
#define QUORVEL_ALIGNMENTCORRECTION_H
// The derived values and the calibration correction of an alignment row.
//
// The columns of a row are read first; the row is then tagged and corrected
// as a whole, so that the result does not depend on the order of the columns
// in the field selection: the channel number gives the position or vertical
// group and the sensor, the time the production number of the chamber
// mounted at the position, and x, y, scale and rotZ are corrected with that
// chamber's constants. A column whose text did not convert in this row keeps
// the previous row's value and is neither derived from nor corrected again.

#include "CalibrationTable.h"

#include "Rtypes.h"

#include <vector>

namespace quorvel {

// Alignment columns that take part in the derived values and the corrections.
enum class AlignmentRole { kNone, kChanid, kStime, kX, kY, kScale, kRotZ };
AlignmentRole AlignmentRoleOf(const char *name);

// What one channel number says: the position (0..4) or -1, the chamber
// number of a vertical group (200..202) or -1, the sensor, and the sign of
// the coordinate corrections.
struct ChannelInfo {
   int position = -1, vertical = -1, sensor = -1;
   double sign = 1;
};
ChannelInfo ChannelOf(int chanid);

class AlignmentCorrection {
public:
   // roles: one per result column. The tables stay the caller's.
   AlignmentCorrection(const std::vector<AlignmentRole> &roles, const CalibrationTables &tables);

   // converted[c]: column c got a value from this row's text. ints and
   // doubles: the value slots by column. Writes the derived chapos and bolnr.
   void CorrectRow(const std::vector<char> &converted, const Int_t *ints, Double_t *doubles, Int_t &chapos,
                   Int_t &bolnr);

private:
   const std::vector<int> &Columns(AlignmentRole role) const { return fColumns[static_cast<int>(role)]; }
   int Production(int position, int time);
   void Correct(int chamber, const ChannelInfo &ch, const std::vector<char> &converted, Double_t *doubles) const;

   // The columns of each role, so that a row looks only at those.
   std::vector<int> fColumns[7];
   CalibrationTables fTables;
   // The last production number per position: the sensors of one group are
   // read at the same time, so consecutive rows ask the same.
   struct Lookup {
      int time = 0, number = 0;
      bool valid = false;
   } fLookup[5];
};

} // namespace quorvel

#endif
