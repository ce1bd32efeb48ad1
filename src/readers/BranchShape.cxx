/*
 * Judges from a branch's leaf, before an address is bound, whether one entry fills just the
 * variable a caller offers. CheckBranchShape finds the branch and lets Fits decide; Holds only
 * words the message of a refusal.
 */
#include "BranchShape.h"

#include "TBranch.h"
#include "TError.h"
#include "TLeaf.h"
#include "TLeafC.h"
#include "TObjArray.h"
#include "TTree.h"

#include <string>

namespace {

// "UInt_t" and "Int_t", "ULong64_t" and "Long64_t" are the same memory.
std::string Unsigned(const char *typeName)
{
   const std::string t = typeName ? typeName : "";
   return t.size() > 1 && t[0] == 'U' ? t.substr(1) : t;
}

// What an entry of the branch holds, for the message: "64 values of Int_t".
std::string Holds(TBranch *branch)
{
   TObjArray *leaves = branch->GetListOfLeaves();
   if (branch->IsA() != TBranch::Class() || !leaves || leaves->GetEntriesFast() != 1)
      return "no single plain leaf";
   auto *leaf = static_cast<TLeaf *>(leaves->At(0));
   if (leaf->GetLeafCount())
      return std::string("a variable number of ") + leaf->GetTypeName();
   if (leaf->GetLenStatic() != 1)
      return std::to_string(leaf->GetLenStatic()) + " values of " + leaf->GetTypeName();
   return std::string("one ") + leaf->GetTypeName();
}

bool Fits(TBranch *branch, const char *typeName)
{
   TObjArray *leaves = branch->GetListOfLeaves();
   // The class must be TBranch itself, not a derived one, and several leaves would fill more than
   // one variable.
   if (branch->IsA() != TBranch::Class() || !leaves || leaves->GetEntriesFast() != 1)
      return false;
   auto *leaf = static_cast<TLeaf *>(leaves->At(0));
   // A text is accepted before the length tests, so its reader must size the buffer.
   if (std::string(typeName) == "Char_t")
      return leaf->IsA() == TLeafC::Class();
   // The count leaf needs its own test: "x[n]/I" has static length 1 but writes n values. "UInt_t"
   // and "Int_t" both compare as "Int_t" and match.
   return !leaf->GetLeafCount() && leaf->GetLenStatic() == 1 && Unsigned(leaf->GetTypeName()) == Unsigned(typeName);
}

} // namespace

quorvel::BranchShape quorvel::CheckBranchShape(TTree *tree, const char *name, const char *typeName, const char *where)
{
   TBranch *branch = tree ? tree->GetBranch(name) : nullptr;
   if (!branch)
      return BranchShape::kMissing;
   if (Fits(branch, typeName))
      return BranchShape::kFits;
   // A null where lets a caller probe quietly and ask again for the message.
   if (!where)
      return BranchShape::kRefused;
   const bool text = std::string(typeName) == "Char_t";
   ::Error(where, "branch \"%s\" holds %s per entry where %s is expected: not read", name, Holds(branch).c_str(),
           text ? "a text" : (std::string("one ") + typeName).c_str());
   return BranchShape::kRefused;
}
