#include "StimeBinding.h"

#include "BranchShape.h"

#include "TBranch.h"
#include "TTree.h"

namespace quorvel {

StimeBinding::StimeBinding(TTree *tree) : fTree(tree)
{
   fBranch = tree->GetBranch("stime");
   if (fBranch)
      fBound = BindScalarBranch(tree, "stime", &fStime, "Macro"); // an array would overrun fStime
   else
      tree->SetBranchAddress("stime", &fStime); // lets the framework report the missing branch
}

StimeBinding::~StimeBinding()
{
   if (fBranch && fBound)
      fTree->ResetBranchAddress(fBranch);
}

int StimeBinding::Read(Long64_t i)
{
   if (!fBranch || !fBound || fBranch->GetEntry(i) <= 0)
      fStime = 0;
   return fStime;
}

} // namespace quorvel
