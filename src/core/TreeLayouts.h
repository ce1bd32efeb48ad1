#ifndef QUORVEL_TREELAYOUTS_H
#define QUORVEL_TREELAYOUTS_H
// The layouts of the trees the system writes: the extracted tables (one
// layout per table flag; the alignment layout adds the derived chapos and
// bolnr) and the merged tree of "dcs.root". Each leaf has a name, a leaf
// type code and a value kind; its leaf descriptor is "name/code". Text
// leaves hold kTreeTextSize bytes. The readers, the merge, the test fixtures
// and the benchmarks take the column names and codes from here.

#include "Rtypes.h"

#include <string>
#include <vector>

class TTree;

namespace quorvel {

// Value kinds, one per type code of a leaf.
enum LeafKind { kULong64, kInt, kDouble, kFloat, kString };

// A text value: at most kTreeTextSize - 1 characters and the terminating NUL.
constexpr int kTreeTextSize = 50;

// Missing-value marks of the extracted trees (SQL NULL).
constexpr Double_t kMissingNumber = -100000.0;
constexpr Int_t kMissingInt = -100000;
constexpr ULong64_t kMissingULong64 = 0;
// Unset mark of the merged tree's fields (a reading without its partner).
constexpr Int_t kMergedUnset = -9999;
// The same mark in the merged tree's 64-bit unsigned leaves ("l"), where it
// is stored as 2^64 - 9999.
constexpr ULong64_t kMergedUnsetULong64 = static_cast<ULong64_t>(static_cast<Long64_t>(kMergedUnset));

struct LeafSpec {
   const char *name;
   const char *code; // leaf type code: "l", "I", "D", "F" or "C50"
   LeafKind kind;
};

struct TreeLayout {
   const LeafSpec *fields; // in order; for the extraction: the database fields
   int nfields;
   const LeafSpec *derived; // computed by the extraction (alignment only)
   int nderived;
};

// The layout of a table flag; flags without a layout give an empty one.
TreeLayout ExtractionLayout(int itable);
// The merged tree "tree" of "dcs.root": 19 alignment leaves (with chapos and
// bolnr), 23 of the deformation fit, then the temperature leaves Tsince_t,
// Ttill_t, chamber, Tseqnr, Tstime, T00..T17; the merge adds "dtime/D".
TreeLayout MergedLayout();

// The fields of layout (not the derived leaves), in order, as a list: for
// callers that cannot walk the static table, the scripting side among them.
std::vector<LeafSpec> LayoutFields(const TreeLayout &layout);
// The leaf of the layout (its fields, not the derived ones) named exactly
// name, or null. Points into a static table.
const LeafSpec *FindLeaf(const TreeLayout &layout, const char *name);
// "name/code".
std::string LeafDescriptor(const LeafSpec &leaf);
// True when the tree has a leaf of every field's name of layout (the
// merged tree of "dcs.root" for MergedLayout(), whatever it was saved as).
bool HasLayoutLeaves(TTree &tree, const TreeLayout &layout);
// The first field of layout the tree has no leaf of, or null. Points into a
// static table.
const char *MissingLayoutLeaf(TTree &tree, const TreeLayout &layout);

// A branch named name for leaf at address, buffer 32000 bytes. The text
// codes name the buffer size ("C50"); ROOT reads the first letter and warns
// about the rest, which is no fault and is kept off the terminal.
void MakeBranch(TTree &tree, const char *name, void *address, const LeafSpec &leaf);
// Branches for all fields and derived leaves of layout, in order;
// addressOf(leaf, index) gives each one's buffer (index over fields, then
// derived).
template<class AddressOf>
void MakeBranches(TTree &tree, const TreeLayout &layout, AddressOf addressOf)
{
   for (int i = 0; i < layout.nfields; ++i)
      MakeBranch(tree, layout.fields[i].name, addressOf(layout.fields[i], i), layout.fields[i]);
   for (int i = 0; i < layout.nderived; ++i)
      MakeBranch(tree, layout.derived[i].name, addressOf(layout.derived[i], layout.nfields + i), layout.derived[i]);
}

} // namespace quorvel

#endif
