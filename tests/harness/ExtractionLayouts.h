#ifndef QUORVEL_EXTRACTION_LAYOUTS_H
#define QUORVEL_EXTRACTION_LAYOUTS_H
// Buffers and branches of the alignment and temperature trees in the layouts
// the extraction writes, for tests and benchmarks that build such trees
// themselves. Fill the buffer's fields, then TTree::Fill.

#include "TString.h"
#include "TTree.h"

namespace quorvel_test {

struct AlignmentEntry {
   ULong64_t since_t = 0, till_t = 0;
   char name[50] = {}, ctime[50] = {};
   Int_t chanid = 0, seqnr = 0, glob_err = 0, anal_err = 0, stime = 0;
   Double_t x = 0, y = 0, scale = 0, rotZ = 0, x_err = 0, y_err = 0, scale_err = 0, rotZ_err = 0;
   Int_t chapos = -1, bolnr = -1;
};

inline void BranchAlignment(TTree &t, AlignmentEntry &e)
{
   t.Branch("since_t", &e.since_t, "since_t/l");
   t.Branch("till_t", &e.till_t, "till_t/l");
   t.Branch("name", e.name, "name/C50");
   t.Branch("chanid", &e.chanid, "chanid/I");
   t.Branch("seqnr", &e.seqnr, "seqnr/I");
   t.Branch("glob_err", &e.glob_err, "glob_err/I");
   t.Branch("anal_err", &e.anal_err, "anal_err/I");
   t.Branch("stime", &e.stime, "stime/I");
   t.Branch("ctime", e.ctime, "ctime/C50");
   t.Branch("x", &e.x, "x/D");
   t.Branch("y", &e.y, "y/D");
   t.Branch("scale", &e.scale, "scale/D");
   t.Branch("rotZ", &e.rotZ, "rotZ/D");
   t.Branch("x_err", &e.x_err, "x_err/D");
   t.Branch("y_err", &e.y_err, "y_err/D");
   t.Branch("scale_err", &e.scale_err, "scale_err/D");
   t.Branch("rotZ_err", &e.rotZ_err, "rotZ_err/D");
   t.Branch("chapos", &e.chapos, "chapos/I");
   t.Branch("bolnr", &e.bolnr, "bolnr/I");
}

struct TemperatureEntry {
   ULong64_t since_t = 0, till_t = 0;
   char chamber[50] = {};
   Int_t seqnr = 0, stime = 0;
   Double_t T[30] = {};
};

inline void BranchTemperature(TTree &t, TemperatureEntry &e)
{
   t.Branch("since_t", &e.since_t, "since_t/l");
   t.Branch("till_t", &e.till_t, "till_t/l");
   t.Branch("chamber", e.chamber, "chamber/C50");
   t.Branch("seqnr", &e.seqnr, "seqnr/I");
   t.Branch("stime", &e.stime, "stime/I");
   for (int i = 0; i < 30; ++i)
      t.Branch(Form("T%02d", i), &e.T[i], Form("T%02d/D", i));
}

} // namespace quorvel_test

#endif
