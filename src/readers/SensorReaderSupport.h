#ifndef QUORVEL_SENSOR_READER_SUPPORT_H
#define QUORVEL_SENSOR_READER_SUPPORT_H
// What the alignment and temperature tree readers do alike: finding the tree
// of their default file, following a chain from tree to tree, reading and
// showing entries, and closing the file they read at the end.

#include "BranchShape.h"
#include "Rtypes.h"

#include <vector>

class QuorvelReaderText;
class TBranch;
class TTree;

namespace quorvel {
namespace SensorReaderSupport {

// One branch a reader binds: its name, the member it fills (a number, or a
// text through its buffer) and the member that keeps the branch. A reader
// lists its slots once, in the order of its members, for binding and for
// refreshing alike.
struct Slot {
   const char *name;
   void *address = nullptr; // the number member, or null for a text
   const char *typeName = "Char_t";
   QuorvelReaderText *text = nullptr; // the text buffer, or null for a number
   TBranch **branch;

   template<class T>
   Slot(const char *n, T *value, TBranch **b) : name(n), address(value), typeName(quorvel::TypeNameOf<T>()), branch(b)
   {}
   Slot(const char *n, QuorvelReaderText *t, TBranch **b) : name(n), text(t), branch(b) {}
};

// Binds every slot whose branch fits its member (missing branches are left
// to the framework's report). The number of branches refused for their shape.
int BindSlots(TTree *tree, const std::vector<Slot> &slots, const char *where);

// After a change of tree (also of a chain): the branch pointers, the text
// buffers sized for the new tree, and a branch of the wrong shape in it
// unbound so that reading it writes nothing into the reader. The number of
// branches refused.
int RefreshSlots(TTree *tree, const std::vector<Slot> &slots, const char *where);

bool IsChain(TTree *tree);

// The object "tree" of the named file: the file already open under that
// name, else the file opened now (closed again if it holds no tree). The
// caller's current directory is kept. Null when there is no such tree. The
// tree belongs to its file (ReleaseTree closes it); closing the file
// elsewhere invalidates it.
TTree *OpenDefaultTree(const char *fileName);

// Closes the file of a single tree (which releases the tree with it). A
// chain owns and closes its files itself, and a tree in memory belongs to
// its caller: both are only unbound from the reader's members.
void ReleaseTree(TTree *&tree);

// The entry number within the current tree of a chain, or a negative value.
// Sets notify when the chain moved to another tree (fCurrent is updated).
Int_t LoadTree(TTree *tree, Int_t entry, Int_t &current, bool &notify);

// Reads one entry of active branches; a chain changes tree through the
// reader's own loadTree first, so that its Notify sizes the text buffers
// before anything is read into them. copyTexts runs after a successful read.
template<class Reader>
Int_t GetEntry(Reader &r, TTree *tree, Int_t entry);

// Prints an entry (at most 20 values per array); the texts follow suit.
template<class Reader>
void Show(Reader &r, TTree *tree, Int_t entry);

// Reads every entry once, in order.
template<class Reader>
void Loop(Reader &r, TTree *tree);

} // namespace SensorReaderSupport
} // namespace quorvel

#include "TTree.h"

namespace quorvel {
namespace SensorReaderSupport {

template<class Reader>
Int_t GetEntry(Reader &r, TTree *tree, Int_t entry)
{
   if (!tree)
      return 0;
   if (IsChain(tree) && r.LoadTree(entry) < 0)
      return 0;
   Int_t nbytes = tree->GetEntry(entry, 0);
   if (nbytes > 0)
      r.CopyTexts();
   return nbytes;
}

template<class Reader>
void Show(Reader &r, TTree *tree, Int_t entry)
{
   if (!tree)
      return;
   if (entry >= 0 && IsChain(tree))
      r.LoadTree(entry);
   tree->Show(entry, 20);
   if (entry >= 0 && tree->GetReadEntry() == entry)
      r.CopyTexts();
}

template<class Reader>
void Loop(Reader &r, TTree *tree)
{
   if (!tree)
      return;
   Int_t nentries = static_cast<Int_t>(tree->GetEntries());
   for (Int_t jentry = 0; jentry < nentries; ++jentry) {
      if (r.LoadTree(jentry) < 0)
         break;
      r.GetEntry(jentry);
   }
}

} // namespace SensorReaderSupport
} // namespace quorvel

#endif
