#include "QuorvelReaderText.h"

#include "TLeaf.h"
#include "TLeafC.h"
#include "TTree.h"

#include <algorithm>
#include <cstring>

namespace {
// Room for the texts the extraction writes (at most 49 characters) even when
// the leaf does not tell its length.
constexpr std::size_t kMinimumBuffer = 64;
} // namespace

std::size_t QuorvelReaderText::Needed(TTree *tree, const char *branch)
{
   std::size_t need = kMinimumBuffer;
   TLeaf *leaf = tree ? tree->GetLeaf(branch) : nullptr;
   if (auto *text = dynamic_cast<TLeafC *>(leaf)) {
      // The leaf reads at most GetLenStatic()-1 characters plus the NUL;
      // one spare byte keeps the buffer terminated in any case.
      Int_t longest = std::max({text->GetLenStatic(), text->GetMaximum(), text->GetNdata()});
      std::size_t len = longest > 0 ? static_cast<std::size_t>(longest) : 0;
      need = std::max(need, len + 1);
   }
   return need;
}

void QuorvelReaderText::Bind(TTree *tree, const char *branch)
{
   fBuffer.assign(Needed(tree, branch), '\0');
   fBound = tree->SetBranchAddress(branch, fBuffer.data()) >= 0;
}

void QuorvelReaderText::Fit(TTree *tree, const char *branch)
{
   if (!fBound)
      return;
   std::size_t need = Needed(tree, branch);
   if (need <= fBuffer.size())
      return;
   fBuffer.assign(need, '\0');
   fBound = tree->SetBranchAddress(branch, fBuffer.data()) >= 0;
}

void QuorvelReaderText::CopyTo(char *dst, std::size_t size) const
{
   if (!fBound || size == 0)
      return;
   std::size_t n = strnlen(fBuffer.data(), fBuffer.size());
   n = std::min(n, size - 1);
   std::memcpy(dst, fBuffer.data(), n);
   dst[n] = '\0';
}
