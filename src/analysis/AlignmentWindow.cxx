/*
 * A small direct-mapped cache in front of the reader: At() derives a slot from the entry number
 * and, on a mismatch, loads the entry and has Take() copy it out.
 */
#include "AlignmentWindow.h"

#include "tolven.h"

#include <algorithm>
#include <cstdio>

namespace quorvel {

void AlignmentEntry::Take(const tolven &t)
{
   since_t = t.since_t;
   till_t = t.till_t;
   snprintf(name, sizeof name, "%s", t.NameText());
   snprintf(ctime, sizeof ctime, "%s", t.CtimeText());
   chanid = t.chanid;
   seqnr = t.seqnr;
   glob_err = t.glob_err;
   anal_err = t.anal_err;
   stime = t.stime;
   chapos = t.chapos;
   bolnr = t.bolnr;
   x = t.x;
   y = t.y;
   scale = t.scale;
   rotZ = t.rotZ;
   x_err = t.x_err;
   y_err = t.y_err;
   scale_err = t.scale_err;
   rotZ_err = t.rotZ_err;
}

AlignmentWindow::AlignmentWindow(tolven &reader, int n) : fReader(reader), fN(n)
{
   // No entry number is -1, so the first use of a slot reads the tree.
   std::fill(fIndex, fIndex + kSize, -1);
}

const AlignmentEntry *AlignmentWindow::At(int k)
{
   if (k < 0 || k >= fN)
      return nullptr;
   // Entries 3 and 19 share slot 3; the later load overwrites the earlier copy.
   const int slot = k % kSize;
   if (fIndex[slot] != k) {
      fReader.GetEntry(k);
      fSlot[slot].Take(fReader);
      fIndex[slot] = k;
   }
   return &fSlot[slot];
}

} // namespace quorvel
