#ifndef QUORVEL_EXTRACTION_LAYOUTS_H
#define QUORVEL_EXTRACTION_LAYOUTS_H
// Buffers and branches of the alignment and temperature trees in the layouts
// the extraction writes, for tests and benchmarks that build such trees
// themselves. Fill the buffer's fields, then TTree::Fill. The branches, their
// order and leaf codes come from the system's own layouts (TreeLayouts.h);
// a layout leaf without a buffer member here stops the test at once.

#include "TreeLayouts.h"

#include "TTree.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quorvel_test {

struct AlignmentEntry {
   ULong64_t since_t = 0, till_t = 0;
   char name[50] = {}, ctime[50] = {};
   Int_t chanid = 0, seqnr = 0, glob_err = 0, anal_err = 0, stime = 0;
   Double_t x = 0, y = 0, scale = 0, rotZ = 0, x_err = 0, y_err = 0, scale_err = 0, rotZ_err = 0;
   Int_t chapos = -1, bolnr = -1;

   void *Address(const char *leaf)
   {
      const struct {
         const char *name;
         void *address;
      } members[] = {{"since_t", &since_t},
                     {"till_t", &till_t},
                     {"name", name},
                     {"chanid", &chanid},
                     {"seqnr", &seqnr},
                     {"glob_err", &glob_err},
                     {"anal_err", &anal_err},
                     {"stime", &stime},
                     {"ctime", ctime},
                     {"x", &x},
                     {"y", &y},
                     {"scale", &scale},
                     {"rotZ", &rotZ},
                     {"x_err", &x_err},
                     {"y_err", &y_err},
                     {"scale_err", &scale_err},
                     {"rotZ_err", &rotZ_err},
                     {"chapos", &chapos},
                     {"bolnr", &bolnr}};
      for (const auto &m : members)
         if (std::strcmp(m.name, leaf) == 0)
            return m.address;
      throw std::logic_error(std::string("AlignmentEntry has no member for the layout leaf ") + leaf);
   }
};

inline void BranchAlignment(TTree &t, AlignmentEntry &e)
{
   quorvel::MakeBranches(t, quorvel::ExtractionLayout(0),
                         [&](const quorvel::LeafSpec &leaf, int) { return e.Address(leaf.name); });
}

// entries made-up readings in the alignment layout, for trees whose size is
// what counts; the tree's header is saved to its file after saveAt of them.
inline void FillAlignment(TTree &tree, Long64_t entries, Long64_t saveAt = -1)
{
   AlignmentEntry e;
   BranchAlignment(tree, e);
   for (Long64_t k = 0; k < entries; ++k) {
      e.since_t = 1086000000ULL + k;
      e.till_t = e.since_t + 60;
      snprintf(e.name, sizeof e.name, "ChP%lld_S%lld", k % 5, k % 20);
      snprintf(e.ctime, sizeof e.ctime, "2004-06-%02lld %02lld:%02lld:00", 1 + k % 28, k % 24, k % 60);
      e.chanid = Int_t(2000 + k % 40);
      e.seqnr = Int_t(k);
      e.stime = Int_t(1086000000 + k / 20);
      e.x = e.y = e.scale = e.rotZ = 1e-3 * double(k);
      e.x_err = e.y_err = e.scale_err = e.rotZ_err = 0.5;
      e.chapos = Int_t(k % 5);
      e.bolnr = Int_t(10 + k % 5);
      tree.Fill();
      if (k == saveAt)
         tree.AutoSave("SaveSelf");
   }
   tree.ResetBranchAddresses();
}

struct TemperatureEntry {
   ULong64_t since_t = 0, till_t = 0;
   char chamber[50] = {};
   Int_t seqnr = 0, stime = 0;
   Double_t T[30] = {};

   void *Address(const char *leaf, int index)
   {
      const struct {
         const char *name;
         void *address;
      } members[] = {
         {"since_t", &since_t}, {"till_t", &till_t}, {"chamber", chamber}, {"seqnr", &seqnr}, {"stime", &stime}};
      for (const auto &m : members)
         if (std::strcmp(m.name, leaf) == 0)
            return m.address;
      // T00..T29 follow the five leaves above.
      if (leaf[0] == 'T' && index >= 5 && index < 35)
         return &T[index - 5];
      throw std::logic_error(std::string("TemperatureEntry has no member for the layout leaf ") + leaf);
   }
};

inline void BranchTemperature(TTree &t, TemperatureEntry &e)
{
   quorvel::MakeBranches(t, quorvel::ExtractionLayout(2),
                         [&](const quorvel::LeafSpec &leaf, int i) { return e.Address(leaf.name, i); });
}

} // namespace quorvel_test

#endif
