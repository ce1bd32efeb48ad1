/*
 * Turns the raw values of one alignment row into corrected ones, in place. CorrectRow decodes the
 * channel number, finds the chamber through the installation schedule or the vertical group, and
 * hands both to Correct, which applies that chamber's constants. The constructor sorts the column
 * indices by role once, and the last schedule answer for each position is remembered between rows,
 * so an object carries state from row to row.
 */
#include "AlignmentCorrection.h"

#include "qreco.h"

#include <cstring>

namespace quorvel {

namespace {

// Chamber number and sensor of the vertical sensor groups, channels 2021..2036;
// the four channels of no group keep their channel number as sensor.
struct Vertical {
   int chamber, sensor;
};
// Indexed by channel minus 2021; the sensors of one group lie four channels apart.
const Vertical kVertical[16] = {
   {200, 0}, {-1, 2022}, {201, 0}, {202, 0}, {200, 1}, {-1, 2026}, {201, 1}, {202, 1},
   {200, 2}, {-1, 2030}, {201, 2}, {202, 2}, {200, 3}, {-1, 2034}, {201, 3}, {202, 3},
};

constexpr int kMaxChamber = kCalibrationChambers - 1;

} // namespace

// The match is exact and case-sensitive; a null or unknown name gives kNone.
AlignmentRole AlignmentRoleOf(const char *name)
{
   static const struct {
      const char *name;
      AlignmentRole role;
   } kRoles[] = {{"chanid", AlignmentRole::kChanid}, {"stime", AlignmentRole::kStime}, {"x", AlignmentRole::kX},
                 {"y", AlignmentRole::kY},           {"scale", AlignmentRole::kScale}, {"rotZ", AlignmentRole::kRotZ}};
   for (const auto &r : kRoles)
      if (name && std::strcmp(r.name, name) == 0)
         return r.role;
   return AlignmentRole::kNone;
}

// Position channels count their sensors backwards: 2006 gives position 1 and sensor 3 - (5 - 4) =
// 2. Channel 2031 gives vertical chamber 201, sensor 2 and sign -1. A channel outside both ranges
// keeps the -1 defaults, which CorrectRow takes as nothing to correct.
ChannelInfo ChannelOf(int chanid)
{
   ChannelInfo ch;
   if (chanid >= 2001 && chanid <= 2020) {
      ch.position = (chanid - 2001) / 4;
      ch.sensor = 3 - (chanid - 2001 - 4 * ch.position);
   } else if (chanid >= 2021 && chanid <= 2036) {
      const Vertical &v = kVertical[chanid - 2021];
      ch.vertical = v.chamber;
      ch.sensor = v.sensor;
      if (v.chamber >= 0 && v.sensor >= 2)
         ch.sign = -1;
   }
   return ch;
}

AlignmentCorrection::AlignmentCorrection(const std::vector<AlignmentRole> &roles, const CalibrationTables &tables)
   : fTables(tables)
{
   for (size_t c = 0; c < roles.size(); ++c)
      fColumns[static_cast<int>(roles[c])].push_back(static_cast<int>(c));
}

// position must be 0..4. The valid flag keeps a first request for time 0 from matching an unused
// entry; an answer of -1 is remembered too.
int AlignmentCorrection::Production(int position, int time)
{
   Lookup &l = fLookup[position];
   if (!l.valid || l.time != time) {
      qreco schedule;
      l.number = schedule.Chamber_Production_Number(position, time);
      l.time = time;
      l.valid = true;
   }
   return l.number;
}

void AlignmentCorrection::CorrectRow(const std::vector<char> &converted, const Int_t *ints, Double_t *doubles,
                                     Int_t &chapos, Int_t &bolnr)
{
   // Both start afresh for each row. Without a converted channel number the chamber is -1; without
   // a converted time, -1 is looked up, which precedes the schedule. Either way a position row
   // stays uncorrected.
   ChannelInfo ch;
   int time = -1;
   for (int c : Columns(AlignmentRole::kChanid))
      if (converted[c])
         ch = ChannelOf(ints[c]);
   for (int c : Columns(AlignmentRole::kStime))
      if (converted[c])
         time = ints[c];
   // Vertical groups bypass the schedule, and their chapos and bolnr are both -1.
   const int chamber = ch.position >= 0 ? Production(ch.position, time) : ch.vertical;
   chapos = ch.position >= 0 ? ch.position : -1;
   bolnr = ch.position >= 0 ? chamber : -1;
   // Chambers outside the calibration tables get no correction.
   if (chamber < 0 || chamber > kMaxChamber || ch.sensor < 0 || ch.sensor > 3)
      return;
   Correct(chamber, ch, converted, doubles);
}

void AlignmentCorrection::Correct(int chamber, const ChannelInfo &ch, const std::vector<char> &converted,
                                  Double_t *d) const
{
   const int s = ch.sensor;
   const CalibrationTables &t = fTables;
   // y first: x is turned by the row's corrected y.
   bool yCorrected = false;
   double y = 0;
   for (int c : Columns(AlignmentRole::kY)) {
      if (!converted[c])
         continue;
      d[c] = (d[c] - t.y[chamber][s]) * ch.sign;
      y = d[c];
      yCorrected = true;
   }
   for (int c : Columns(AlignmentRole::kX)) {
      if (!converted[c])
         continue;
      d[c] = (d[c] - t.x[chamber][s]) * ch.sign;
      // With x = 4 after its offset, corrected y = 200 and rotM = 2, x becomes 4 - 2 * 200 / 1000
      // = 3.6. Without a y from this row the term is left out, as the slot holds an older value.
      if (yCorrected)
         d[c] = d[c] - t.rotM[chamber][s] * y / 1000;
   }
   for (int c : Columns(AlignmentRole::kScale))
      if (converted[c])
         d[c] = d[c] - t.scale[chamber][s];
   // Vertical constants are subtracted as stored, in-plane ones after division by 1000: 0.5 takes
   // off 0.0005. The sign applies to neither scale nor rotZ.
   for (int c : Columns(AlignmentRole::kRotZ))
      if (converted[c])
         d[c] = chamber >= kFirstVerticalChamber ? d[c] - t.rotZ[chamber][s] : d[c] - t.rotZ[chamber][s] / 1000;
}

} // namespace quorvel
