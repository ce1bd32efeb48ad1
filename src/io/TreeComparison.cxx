/*
 * Compares two trees by turning their entries into lists of texts and comparing those, over the
 * leaves whose names occur in both. CompareTrees first goes through the entries position by
 * position; only if that finds a difference does it start again with the slower pairing, by hash,
 * then by first common leaf, then by order. Each text list is a copy, so it outlives the next read
 * into the tree's buffers, and entries are read again when needed rather than kept.
 */
#include "TreeComparison.h"

#include "TLeaf.h"
#include "TObjArray.h"
#include "TTree.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

namespace quorvel {

namespace {

std::string LeafText(TLeaf *leaf)
{
   // The length bound stops the scan at the end of the leaf's array when the characters fill it
   // without a NUL.
   const std::string type = leaf->GetTypeName();
   if (type == "Char_t") {
      const char *s = static_cast<const char *>(leaf->GetValuePointer());
      return s ? std::string(s, strnlen(s, leaf->GetLen())) : std::string();
   }
   // GetValue returns a double, which holds integers exactly only up to 2^53: 9007199254740993
   // would print as 9007199254740992 and hide a difference of one. These two types therefore go
   // through GetValueLong64.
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

// The texts of the leaves both trees have, in the first tree's leaf order.
class CommonLeaves {
public:
   // Leaves are matched by name, so their order may differ between the trees: with x, y, z before
   // and z, x after, the names are x, z, the positions before 0, 2 and the positions after 1, 0.
   CommonLeaves(TTree *before, TTree *after) : fBefore(before), fAfter(after)
   {
      const std::vector<std::string> a = LeafNames(before), b = LeafNames(after);
      for (std::size_t i = 0; i < a.size(); ++i) {
         auto it = std::find(b.begin(), b.end(), a[i]);
         if (it == b.end())
            continue;
         fNames.push_back(a[i]);
         fInBefore.push_back(i);
         fInAfter.push_back(it - b.begin());
      }
   }
   std::vector<std::string> Before(Long64_t e) const { return Pick(EntryTexts(fBefore, e), fInBefore); }
   std::vector<std::string> After(Long64_t e) const { return Pick(EntryTexts(fAfter, e), fInAfter); }
   // The names of the leaves whose texts differ.
   std::vector<std::string> Differing(const std::vector<std::string> &x, const std::vector<std::string> &y) const
   {
      std::vector<std::string> names;
      for (std::size_t i = 0; i < fNames.size(); ++i)
         if (x[i] != y[i])
            names.push_back(fNames[i]);
      return names;
   }
   const std::vector<std::string> &Names() const { return fNames; }

private:
   static std::vector<std::string> Pick(const std::vector<std::string> &texts, const std::vector<std::size_t> &at)
   {
      std::vector<std::string> out;
      for (std::size_t i : at)
         out.push_back(texts[i]);
      return out;
   }
   TTree *fBefore, *fAfter;
   std::vector<std::string> fNames;
   std::vector<std::size_t> fInBefore, fInAfter;
};

// The NUL after each text keeps {"ab", "c"} and {"a", "bc"} from joining to the same string. Equal
// hashes are still no proof of equal entries; Unmatched compares the texts as well.
std::size_t Hash(const std::vector<std::string> &texts)
{
   std::string joined;
   for (const std::string &t : texts)
      joined.append(t).push_back('\0');
   return std::hash<std::string>()(joined);
}

// Counts every differing entry but keeps the leaves of the first ones only. Callers go through the
// entries in ascending order, so those kept have the lowest numbers.
void Count(TreeDifference &d, Long64_t entry, std::vector<std::string> leaves, std::size_t listed)
{
   if (leaves.empty())
      return;
   ++d.differing;
   if (d.first.size() < listed)
      d.first.push_back({entry, std::move(leaves)});
}

// Entry e of one tree against entry e of the other: the trees of a repeated
// query in the same order, the usual case.
TreeDifference ByPosition(const CommonLeaves &c, TreeDifference d, std::size_t listed)
{
   // Surplus entries of the longer tree are not visited here.
   const Long64_t common = std::min(d.entriesBefore, d.entriesAfter);
   for (Long64_t e = 0; e < common; ++e)
      Count(d, e, c.Differing(c.Before(e), c.After(e)), listed);
   return d;
}

// The entries of `before` that have no identical entry in `after`, and those
// of `after` left over, each in their order: identical entries are paired
// whatever their positions.
void Unmatched(const CommonLeaves &c, Long64_t nBefore, Long64_t nAfter, std::vector<Long64_t> &restBefore,
               std::vector<Long64_t> &restAfter)
{
   // Holds entry numbers instead of texts, so memory does not grow with the width of an entry; the
   // price is reading a candidate again to confirm it.
   std::unordered_multimap<std::size_t, Long64_t> byHash;
   for (Long64_t e = 0; e < nAfter; ++e)
      byHash.emplace(Hash(c.After(e)), e);
   std::vector<bool> used(nAfter, false);
   for (Long64_t e = 0; e < nBefore; ++e) {
      const std::vector<std::string> x = c.Before(e);
      auto range = byHash.equal_range(Hash(x));
      auto it = range.first;
      while (it != range.second && c.After(it->second) != x)
         ++it;
      if (it == range.second) {
         restBefore.push_back(e);
         continue;
      }
      // Each entry of the second tree can serve one partner only: of three equal entries before
      // and two after, one stays unmatched.
      used[it->second] = true;
      byHash.erase(it);
   }
   for (Long64_t e = 0; e < nAfter; ++e)
      if (!used[e])
         restAfter.push_back(e);
}

// Entries of a query without an order may come back in any order: identical
// entries are paired wherever they stand, the rest by their first leaf (the
// time of every extracted layout) and else in their order. A recorded entry
// left without a partner counts as differing in every leaf.
TreeDifference AsSets(const CommonLeaves &c, TreeDifference d, std::size_t listed)
{
   std::vector<Long64_t> restBefore, restAfter;
   Unmatched(c, d.entriesBefore, d.entriesAfter, restBefore, restAfter);
   // Queues of entry numbers by the text of the first common leaf; entries with the same key are
   // handed out in entry order.
   std::map<std::string, std::deque<Long64_t>> afterByKey;
   for (Long64_t e : restAfter)
      afterByKey[c.After(e).at(0)].push_back(e);
   // Ordered by the entry number before, so that Count sees ascending numbers although the entries
   // without a key match are added last.
   std::map<Long64_t, Long64_t> partner;
   std::set<Long64_t> taken;
   std::vector<Long64_t> unkeyed;
   for (Long64_t e : restBefore) {
      auto q = afterByKey.find(c.Before(e).at(0));
      if (q == afterByKey.end() || q->second.empty()) {
         unkeyed.push_back(e);
         continue;
      }
      partner[e] = q->second.front();
      taken.insert(q->second.front());
      q->second.pop_front();
   }
   std::vector<Long64_t> leftAfter;
   for (Long64_t e : restAfter)
      if (!taken.count(e))
         leftAfter.push_back(e);
   // With entries 2, 5 and 7 unkeyed and only entry 4 left after, 2 is paired with 4, while 5 and
   // 7 get -1, the mark for no partner.
   for (std::size_t i = 0; i < unkeyed.size(); ++i)
      partner[unkeyed[i]] = i < leftAfter.size() ? leftAfter[i] : -1;
   for (const auto &[b, a] : partner)
      Count(d, b, a < 0 ? c.Names() : c.Differing(c.Before(b), c.After(a)), listed);
   return d;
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
   const CommonLeaves c(before, after);
   // ByPosition works on its own copy of d, so the count of differences in d is still zero if
   // AsSets has to start over.
   TreeDifference same = ByPosition(c, d, listed);
   // AsSets takes the first common text of an entry with at(0), which would throw if the trees had
   // no leaf in common.
   if (same.differing == 0 || c.Names().empty())
      return same;
   return AsSets(c, d, listed);
}

} // namespace quorvel
