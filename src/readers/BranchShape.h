#ifndef QUORVEL_BRANCHSHAPE_H
#define QUORVEL_BRANCHSHAPE_H
// Whether a branch can be bound to one variable of a reader.
//
// In member-reading mode the framework writes whatever a leaf holds into the
// address it is given, without looking at its type or length: an array leaf
// ("stime[64]/I") or a wider type ("stime/D") bound to one Int_t writes past
// it. Every numeric binding of the readers and the macros goes through this
// check first, and a branch of another shape is refused, by name.

#include "Rtypes.h"
#include "TDataType.h"

#include <typeinfo>

class TBranch;
class TTree;

namespace quorvel {

enum class BranchShape {
   kFits,    // one value per entry of the expected type
   kMissing, // no such branch: left to the framework's own report
   kRefused  // another type or length; reported here
};

// Checks the branch `name` of `tree` (the current tree of a chain) against one
// value of the type named `typeName` ("Int_t", "Double_t", "ULong64_t"): a
// plain branch of one leaf, not an array, of that type or of its signed or
// unsigned twin, which has the same size. "Char_t" asks for a text leaf of
// any length. A refused branch gets an error message from `where` naming it
// (none when `where` is null).
BranchShape CheckBranchShape(TTree *tree, const char *name, const char *typeName, const char *where);

// The framework's name of the type T ("Int_t", "Double_t", ...): a constant
// text of the framework, valid for the whole run.
template<class T>
const char *TypeNameOf()
{
   return TDataType::GetTypeName(TDataType::GetType(typeid(T)));
}

// Binds the branch to *address only when it fits (a missing branch is still
// handed to the framework, which reports it). True when bound.
template<class T>
bool BindScalarBranch(TTree *tree, const char *name, T *address, const char *where, TBranch **branch = nullptr);

} // namespace quorvel

#include "TTree.h"

template<class T>
bool quorvel::BindScalarBranch(TTree *tree, const char *name, T *address, const char *where, TBranch **branch)
{
   if (CheckBranchShape(tree, name, TypeNameOf<T>(), where) == BranchShape::kRefused)
      return false;
   return tree->SetBranchAddress(name, address, branch) >= 0;
}

#endif
