#include "TreeComparison.h"

#include "TLeaf.h"
#include "TObjArray.h"
#include "TTree.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>

namespace quorvel {

namespace {

std::string LeafText(TLeaf *leaf)
{
   const std::string type = leaf->GetTypeName();
   if (type == "Char_t") {
      const char *s = static_cast<const char *>(leaf->GetValuePointer());
      return s ? std::string(s, strnlen(s, leaf->GetLen())) : std::string();
   }
   const bool wide = type == "ULong64_t" || type == "Long64_t";
   std::string text;
   for (Int_t i = 0; i < leaf->GetLen(); ++i) {
      char v[40];
      if (type == "ULong64_t")
         snprintf(v, sizeof v, "%llu", static_cast<unsigned long long>(leaf->GetValueLong64(i)));
      else if (wide)
         snprintf(v, sizeof v, "%lld", static_cast<long long>(leaf->GetValueLong64(i)));
      else
         snprintf(v, sizeof v, "%.17g", leaf->GetValue(i));
      text += (i ? " " : "") + std::string(v);
   }
   return text;
}

std::vector<TLeaf *> Leaves(TTree *tree)
{
   std::vector<TLeaf *> out;
   TObjArray *leaves = tree->GetListOfLeaves();
   for (Int_t i = 0; leaves && i < leaves->GetEntriesFast(); ++i)
      out.push_back(static_cast<TLeaf *>(leaves->At(i)));
   return out;
}

std::vector<std::string> LeafNames(TTree *tree)
{
   std::vector<std::string> names;
   for (TLeaf *l : Leaves(tree))
      names.push_back(l->GetName());
   return names;
}

std::vector<std::string> Missing(const std::vector<std::string> &from, const std::vector<std::string> &in)
{
   std::vector<std::string> out;
   for (const std::string &n : from)
      if (std::find(in.begin(), in.end(), n) == in.end())
         out.push_back(n);
   return out;
}

std::map<std::string, std::string> Named(TTree *tree, Long64_t entry)
{
   std::map<std::string, std::string> values;
   const std::vector<std::string> names = LeafNames(tree), texts = EntryTexts(tree, entry);
   for (std::size_t i = 0; i < names.size(); ++i)
      values[names[i]] = texts[i];
   return values;
}

} // namespace

std::vector<std::string> EntryTexts(TTree *tree, Long64_t entry)
{
   tree->GetEntry(entry);
   std::vector<std::string> texts;
   for (TLeaf *l : Leaves(tree))
      texts.push_back(LeafText(l));
   return texts;
}

TreeDifference CompareTrees(TTree *before, TTree *after, std::size_t listed)
{
   TreeDifference d;
   d.entriesBefore = before->GetEntries();
   d.entriesAfter = after->GetEntries();
   const std::vector<std::string> a = LeafNames(before), b = LeafNames(after);
   d.onlyBefore = Missing(a, b);
   d.onlyAfter = Missing(b, a);
   const Long64_t common = std::min(d.entriesBefore, d.entriesAfter);
   for (Long64_t e = 0; e < common; ++e) {
      const auto x = Named(before, e), y = Named(after, e);
      EntryDifference diff{e, {}};
      for (const std::string &n : a)
         if (y.count(n) && x.at(n) != y.at(n))
            diff.leaves.push_back(n);
      if (diff.leaves.empty())
         continue;
      ++d.differing;
      if (d.first.size() < listed)
         d.first.push_back(diff);
   }
   return d;
}

} // namespace quorvel
