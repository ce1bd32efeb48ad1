/*
 * Turns rows spelled out by a test into ROOT files that hold one tree named "tree". Both writers
 * bind the branches to a single entry on the stack, then overwrite that entry and call Fill for
 * each row, so the tree keeps the order of the vector. Columns that a row does not carry get fixed
 * or row-numbered values, which tie a value found later to its row. FiveGroups generates alignment
 * rows that WriteAlignment can take.
 */
#ifndef QUORVEL_TEST_MERGE_FIXTURES_H
#define QUORVEL_TEST_MERGE_FIXTURES_H
// Small input files of the merge: alignment and temperature trees in the
// layouts the extraction writes, from rows a test spells out.

#include "ExtractionLayouts.h"

#include "TFile.h"
#include "TString.h"
#include "TTree.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quorvel_test {

// Field order matters: FiveGroups fills the first nine by position and leaves anal_err and ctime
// at their defaults.
struct AlignRow {
   int chanid;
   int stime;
   int chapos = -1;
   int bolnr = -1;
   std::string name = "ChP0_Inp1";
   double x = 0, y = 0, scale = 0, rotZ = 0;
   int anal_err = 0;
   std::string ctime = "12:00:00";
};

struct TempRow {
   std::string chamber;
   int stime;
   int seqnr = 0;
   double base = 20.0; // T_i = base + i
};

// Trees in the layouts the extraction writes.
inline void WriteAlignment(const std::vector<AlignRow> &rows, const std::string &path = "tolven.root")
{
   // The file comes first because a new TTree attaches to the current directory. Declared later,
   // the tree is also destroyed before its file.
   TFile f(path.c_str(), "recreate");
   TTree t("tree", "MySql plot");
   AlignmentEntry e;
   e.x_err = 0.01;
   e.y_err = 0.02;
   e.scale_err = 0.03;
   e.rotZ_err = 0.04;
   BranchAlignment(t, e);
   int k = 0;
   for (const AlignRow &r : rows) {
      // Both values lie above 4294967295, so passing them through a 32-bit integer would change
      // them. The third row gets 5000000002 and 6000000002.
      e.since_t = 5000000000ULL + k;
      e.till_t = 6000000000ULL + k;
      snprintf(e.name, sizeof e.name, "%s", r.name.c_str());
      snprintf(e.ctime, sizeof e.ctime, "%s", r.ctime.c_str());
      e.chanid = r.chanid;
      e.seqnr = 100 + k;
      e.anal_err = r.anal_err;
      e.stime = r.stime;
      e.chapos = r.chapos;
      e.bolnr = r.bolnr;
      e.x = r.x;
      e.y = r.y;
      e.scale = r.scale;
      e.rotZ = r.rotZ;
      t.Fill();
      ++k;
   }
   f.Write();
}

inline void WriteTemperature(const std::vector<TempRow> &rows, const std::string &path = "tempa.root")
{
   TFile f(path.c_str(), "recreate");
   TTree t("tree", "MySql plot");
   TemperatureEntry e;
   BranchTemperature(t, e);
   int k = 0;
   for (const TempRow &r : rows) {
      e.since_t = 7000000000ULL + k;
      e.till_t = 8000000000ULL + k;
      snprintf(e.chamber, sizeof e.chamber, "%s", r.chamber.c_str());
      e.seqnr = r.seqnr;
      e.stime = r.stime;
      // With the default base, T[0] is 20 and T[29] is 49.
      for (int i = 0; i < 30; ++i)
         e.T[i] = r.base + i;
      t.Fill();
      ++k;
   }
   f.Write();
}

// Six cycles of good readings of the five in-plane groups, ten minutes apart.
inline std::vector<AlignRow> FiveGroups(int day)
{
   const int bol[5] = {8, 7, 6, 48, 2};
   std::vector<AlignRow> rows;
   // Gives 6 * 5 * 4 = 120 rows, in time order. For cyc 2, c 3, i 1 the row is chanid 2014, stime
   // day + 1200, bolnr 48, name ChP3_Inp2, x 0.02, y 0.04, scale 0.0002 and rotZ 0.006.
   for (int cyc = 0; cyc < 6; ++cyc)
      for (int c = 0; c < 5; ++c)
         for (int i = 0; i < 4; ++i)
            rows.push_back({2001 + 4 * c + i, day + 600 * cyc, c, bol[c], Form("ChP%d_Inp%d", c, i + 1), 0.01 * cyc * i,
                            0.02 * cyc * (i % 2), 0.0001 * cyc, 0.001 * (cyc + 1) * (i + 1)});
   return rows;
}

} // namespace quorvel_test

#endif
