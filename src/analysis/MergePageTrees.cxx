#include "MergePageTrees.h"

#include "AlignmentQuality.h"
#include "ErrorLevelGuard.h"
#include "SensorNaming.h"

#include "TError.h"
#include "TTree.h"

#include <cmath>
#include <cstring>

namespace quorvel {

void MarkPageTree(TTree &tree)
{
   tree.SetMarkerStyle(8);
   tree.SetMarkerColor(4);
}

MergePageTrees::MergePageTrees(std::vector<MergedField> &fields)
{
   static const char *const used[] = {"name",   "stime",  "anal_err", "glob_err", "rotZ",   "torqrotz",
                                      "torqy",  "chasag", "chasagz",  "sagmsk",   "sagccd", "saglen",
                                      "temmsk", "temccd", "roxlen",   "chis"};
   ErrorLevelGuard quiet(kError); // the "C50" descriptor, as for the merged tree
   for (int page = 0; page < 5; ++page) {
      fName[page] = SensorName(4 * page);
      // No directory: the tree and its baskets stay in memory and are
      // never written to "dcs.root".
      fTree[page] = new TTree("tree", "MySql plot", 99, nullptr);
      fTree[page]->SetImplicitMT(false); // read an entry at a time by the draws
      MarkPageTree(*fTree[page]);
      for (const char *u : used) {
         MergedField &fd = Named(fields, u);
         void *address = fd.kind == kInt ? (void *)&fd.i : fd.kind == kDouble ? (void *)&fd.d : (void *)fd.c;
         fTree[page]->Branch(fd.name, address, fd.leaf, 32000);
      }
   }
   fNameSlot = Named(fields, "name").c;
   fAnalErr = &Named(fields, "anal_err").i;
   fGlobErr = &Named(fields, "glob_err").i;
   fRotZ = &Named(fields, "rotZ").d;
   fChis = &Named(fields, "chis").d;
   for (int q = 0; q < kSummedQuantities; ++q)
      fSummed[q] = &Named(fields, kSummedBranches[q]).d;
}

MergePageTrees::~MergePageTrees()
{
   for (TTree *t : fTree)
      delete t;
}

void MergePageTrees::Fill()
{
   for (int page = 0; page < 5; ++page)
      if (strcmp(fNameSlot, fName[page]) == 0) {
         fTree[page]->Fill();
         // The pages' selection: a reconstruction from good readings.
         if (PassesAlignmentQuality(*fAnalErr, *fGlobErr, *fRotZ) && *fChis > -9999)
            for (int q = 0; q < kSummedQuantities; ++q)
               fValues[page][q].push_back(*fSummed[q]);
         return;
      }
}

// Summed in entry order, as over the values a draw selects.
Spread MergePageTrees::SpreadOf(int page, int quantity) const
{
   const std::vector<double> &v = fValues[page][quantity];
   Spread s;
   if (v.empty())
      return s;
   double sum = 0;
   for (double x : v)
      sum += x;
   s.mean = sum / v.size();
   double sq = 0;
   for (double x : v)
      sq += (x - s.mean) * (x - s.mean);
   s.rms = std::sqrt(sq / v.size());
   return s;
}

} // namespace quorvel
