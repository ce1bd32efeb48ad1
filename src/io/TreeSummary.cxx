#include "TreeSummary.h"

#include "TBasket.h"
#include "TBranch.h"
#include "TBranchRef.h"
#include "TBufferFile.h"
#include "TClass.h"
#include "TDirectory.h"
#include "TKey.h"
#include "TLeaf.h"
#include "TList.h"
#include "TObjArray.h"
#include "TString.h"
#include "TTree.h"
#include "TVirtualIndex.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace quorvel {

namespace {

// The sizes below are those of ROOT's streamers for TTree, TBranch and
// TBasket: the parts of fixed size measured once, the rest counted.

// A TTree of no branches and empty names, without cluster ranges, index
// arrays or side objects (whose null pointers are counted with them).
constexpr Long64_t kTreeFixed = 195;
// A TBranch of no leaves, no sub-branches, no baskets and empty names, with
// its three arrays of basket bytes, entries and seeks left out.
constexpr Long64_t kBranchFixed = 111;
// Per slot of those three arrays (Int_t, Long64_t, Long64_t); a branch
// streams at least ten slots, and one flag byte per array.
constexpr Long64_t kBasketSlotBytes = 20;
constexpr Int_t kMinBasketSlots = 10;
constexpr Long64_t kBasketArrayFlags = 3;
// An object in an array: its byte count and its class's tag; a null slot.
constexpr Long64_t kObjectHeader = 8;
constexpr Long64_t kNullSlot = 4;
// A reference to an object written before in the same stream.
constexpr Long64_t kObjectReference = 4;

// A summary line ends in '*' at this column.
constexpr int kLineEnd = 77;

const char *const kBoxLine = "******************************************************************************";
const char *const kBranchEnd = "*............................................................................*";

// Bytes of a TString: a length byte, or 255 and four bytes for long ones.
Long64_t StringBytes(const char *s)
{
   const Long64_t n = s ? Long64_t(std::strlen(s)) : 0;
   return n < 255 ? 1 + n : 5 + n;
}

// An empty TObjArray, as streamed.
Long64_t EmptyArrayBytes()
{
   static const Long64_t bytes = [] {
      TBufferFile b(TBuffer::kWrite, 256);
      TObjArray().Streamer(b);
      return Long64_t(b.Length());
   }();
   return bytes;
}

// The bytes of one stream being worked out. A stream writes a class's name
// with its first object only; later objects of the class refer to it.
class StreamCount {
public:
   void Add(Long64_t bytes) { fBytes += bytes; }
   void Object(const char *className)
   {
      fBytes += kObjectHeader;
      if (fClasses.insert(className).second)
         fBytes += Long64_t(std::strlen(className)) + 1;
   }
   // The bytes of a stream of its own (whose class names it wrote in full),
   // as they count here.
   void Part(Long64_t bytes, const std::set<std::string> &classes)
   {
      fBytes += bytes;
      for (const std::string &c : classes)
         if (!fClasses.insert(c).second)
            fBytes -= Long64_t(c.size()) + 1;
   }
   Long64_t Bytes() const { return fBytes; }

private:
   Long64_t fBytes = 0;
   std::set<std::string> fClasses;
};

// A basket in memory streams its key, its entry offsets and its data.
Long64_t BasketBytes(TBasket &basket)
{
   Long64_t bytes = basket.GetKeylen();
   if (TBuffer *data = basket.GetBufferRef())
      bytes += data->Length();
   const Long64_t entries = basket.GetNevBuf();
   if (entries > 0 && basket.GetEntryOffset())
      bytes += 4 + 4 * entries;
   if (entries > 0 && basket.GetDisplacement())
      bytes += 4 + 4 * entries;
   return bytes;
}

void CountBaskets(TBranch &branch, StreamCount &count)
{
   count.Add(EmptyArrayBytes());
   TObjArray &baskets = *branch.GetListOfBaskets();
   for (Int_t i = 0; i <= baskets.GetLast(); ++i) {
      auto *basket = static_cast<TBasket *>(baskets.UncheckedAt(i));
      if (!basket) {
         count.Add(kNullSlot);
         continue;
      }
      count.Object(TBasket::Class()->GetName());
      count.Add(BasketBytes(*basket));
   }
   const Long64_t slots = std::max(branch.GetWriteBasket() + 1, kMinBasketSlots);
   count.Add(kBasketArrayFlags + kBasketSlotBytes * slots);
}

// The leaves are small: streamed as they are.
void CountLeaves(TBranch &branch, StreamCount &count)
{
   TBufferFile b(TBuffer::kWrite, 1024);
   branch.GetListOfLeaves()->Streamer(b);
   std::set<std::string> classes;
   for (TObject *leaf : *branch.GetListOfLeaves())
      classes.insert(leaf->ClassName());
   count.Part(b.Length(), classes);
}

void CountBranch(TBranch &branch, StreamCount &count)
{
   count.Add(kBranchFixed + StringBytes(branch.GetName()) + StringBytes(branch.GetTitle()) +
             StringBytes(branch.GetFileName()));
   CountLeaves(branch, count);
   count.Add(EmptyArrayBytes());
   for (TObject *sub : *branch.GetListOfBranches()) {
      count.Object(sub->ClassName());
      CountBranch(*static_cast<TBranch *>(sub), count);
   }
   CountBaskets(branch, count);
}

Long64_t BranchStreamBytes(TBranch &branch)
{
   StreamCount count;
   CountBranch(branch, count);
   return count.Bytes();
}

// A data member of TTree that it has no getter for, found by name in its
// class. Points into tree; null where the class has none of that name.
template<class T>
const T *TreeMember(const TTree &tree, const char *name)
{
   const Long_t offset = TTree::Class()->GetDataMemberOffset(name);
   return offset > 0 ? reinterpret_cast<const T *>(reinterpret_cast<const char *>(&tree) + offset) : nullptr;
}

template<class T>
Long64_t ArrayMemberBytes(const TTree &tree, const char *name, Long64_t elementBytes)
{
   const T *array = TreeMember<T>(tree, name);
   return array ? elementBytes * array->GetSize() : 0;
}

// The tree's lists and index: small, streamed as they are.
void CountSideObjects(TTree &tree, StreamCount &count)
{
   TList *const *userInfo = TreeMember<TList *>(tree, "fUserInfo");
   const TObject *objects[] = {tree.GetListOfAliases(), tree.GetTreeIndex(), tree.GetListOfFriends(),
                               userInfo ? *userInfo : nullptr};
   TBufferFile b(TBuffer::kWrite, 4096);
   for (const TObject *o : objects)
      b.WriteObjectAny(o, o ? o->IsA() : TObject::Class());
   count.Add(b.Length());
}

void CountTree(TTree &tree, StreamCount &count)
{
   const Int_t *clusterRanges = TreeMember<Int_t>(tree, "fNClusterRange");
   count.Add(kTreeFixed + StringBytes(tree.GetName()) + StringBytes(tree.GetTitle()) +
             16 * Long64_t(clusterRanges ? *clusterRanges : 0) + ArrayMemberBytes<TArrayD>(tree, "fIndexValues", 8) +
             ArrayMemberBytes<TArrayI>(tree, "fIndex", 4));
   count.Add(EmptyArrayBytes());
   for (TObject *branch : *tree.GetListOfBranches()) {
      count.Object(branch->ClassName());
      CountBranch(*static_cast<TBranch *>(branch), count);
   }
   count.Add(EmptyArrayBytes() + kObjectReference * tree.GetListOfLeaves()->GetEntriesFast());
   CountSideObjects(tree, count);
   if (TBranchRef *ref = tree.GetBranchRef()) {
      count.Object(ref->ClassName());
      CountBranch(*ref, count);
   } else {
      count.Add(kNullSlot);
   }
}

// ROOT's "%-54s" title column; a line too long for it is broken after a
// ':' of the title, its continuation marked by '|'.
std::string BranchTitleLine(const TString &head, const TString &title)
{
   const TString line = TString::Format("%s%-54s *", head.Data(), title.Length() ? title.Data() : " ");
   if (line.Length() <= kLineEnd)
      return line.Data();
   std::string out = head.Data();
   int column = int(out.size());
   const int length = title.Length();
   for (int begin = 0; begin < length;) {
      int end = begin + 1;
      while (end < length - 1 && title[end] != ':')
         ++end;
      if (column + end - begin + 1 >= kLineEnd + 1) {
         out.append(std::max(0, kLineEnd - column), ' ');
         out += "*\n*         | ";
         column = 12;
      }
      out.append(title.Data() + begin, end - begin + 1);
      column += end - begin + 1;
      begin = end + 1;
   }
   out.append(std::max(0, kLineEnd - column), ' ');
   return out + "*";
}

// The title as ROOT shows it: a title that is the name shows nothing, and a
// single leaf whose title does not end in its type code shows its type.
TString ShownTitle(TBranch &branch)
{
   TString title(branch.GetTitle());
   if (title == branch.GetName())
      title.Clear();
   TObjArray &leaves = *branch.GetListOfLeaves();
   const int n = title.Length();
   const bool typed = n >= 2 && title[n - 2] == '/' && isalpha(title[n - 1]);
   if (leaves.GetEntries() == 1 && !typed) {
      if (n)
         title.Prepend(" ");
      title.Prepend(static_cast<TLeaf *>(leaves.UncheckedAt(0))->GetTypeName());
   }
   return title;
}

void PrintBranchEntries(TBranch &branch, Long64_t total)
{
   const Long64_t entries = branch.GetEntries();
   const Long64_t zipped = branch.GetZipBytes();
   if (branch.GetTotBytes() > 2000000000)
      Printf("*Entries :%lld : Total  Size=%11lld bytes  File Size  = %lld *", entries, total, zipped);
   else if (zipped > 0)
      Printf("*Entries :%9lld : Total  Size=%11lld bytes  File Size  = %10lld *", entries, total, zipped);
   else if (branch.GetWriteBasket() > 0)
      Printf("*Entries :%9lld : Total  Size=%11lld bytes  All baskets in memory   *", entries, total);
   else
      Printf("*Entries :%9lld : Total  Size=%11lld bytes  One basket in memory    *", entries, total);
}

void PrintBranch(TBranch &branch, int number)
{
   const Long64_t zipped = branch.GetZipBytes();
   const Long64_t total = (zipped > 0 ? branch.GetTotBytes() : 0) + BranchStreamBytes(branch);
   Float_t factor = 1;
   if (zipped)
      factor = (branch.GetTotBytes() + 0.00001) / zipped;
   const TString head = TString::Format("*Br%5d :%-9s : ", number, branch.GetName());
   Printf("%s", BranchTitleLine(head, ShownTitle(branch)).c_str());
   PrintBranchEntries(branch, total);
   Printf("*Baskets :%9d : Basket Size=%11d bytes  Compression= %6.2f     *", branch.GetWriteBasket(),
          branch.GetBasketSize(), factor);
   Printf("%s", kBranchEnd);
}

// streamed: the tree's stream, as TreeStreamEstimate works it out.
void PrintTreeHeader(TTree &tree, Long64_t streamed)
{
   Long64_t keyBytes = 0, keyTotal = 0;
   if (TDirectory *dir = tree.GetDirectory()) {
      if (TKey *key = dir->GetKey(tree.GetName())) {
         keyBytes = key->GetKeylen();
         keyTotal = key->GetNbytes();
      }
   }
   const Long64_t zipped = tree.GetZipBytes();
   const Long64_t total = keyBytes + (zipped > 0 ? tree.GetTotBytes() : 0) + streamed;
   Float_t factor = 1;
   if (zipped)
      factor = (tree.GetTotBytes() + 0.00001) / zipped;
   Printf("%s", kBoxLine);
   Printf("*Tree    :%-10s: %-54s *", tree.GetName(), tree.GetTitle());
   Printf("*Entries : %8lld : Total = %15lld bytes  File  Size = %10lld *", tree.GetEntries(), total,
          zipped + keyTotal);
   Printf("*        :          : Tree compression factor = %6.2f                       *", factor);
   Printf("%s", kBoxLine);
}

void PrintEstimatedSummary(TTree &tree, Long64_t streamed)
{
   PrintTreeHeader(tree, streamed);
   int number = 0;
   for (TObject *branch : *tree.GetListOfBranches())
      PrintBranch(*static_cast<TBranch *>(branch), number++);
   if (TBranchRef *ref = tree.GetBranchRef())
      PrintBranch(*ref, number);
}

// A tree of plain branches held in memory: the one shape whose estimate is
// the streamed size exactly (the extracted trees have it), so that its
// summary need not stream all its baskets, a third of an extraction's time.
bool EstimateIsExact(TTree &tree)
{
   if (tree.GetCurrentFile() || tree.GetBranchRef())
      return false;
   for (TObject *branch : *tree.GetListOfBranches())
      if (branch->IsA() != TBranch::Class() || static_cast<TBranch *>(branch)->GetListOfBranches()->GetEntriesFast())
         return false;
   return true;
}

} // namespace

Long64_t TreeStreamEstimate(TTree &tree)
{
   StreamCount count;
   CountTree(tree, count);
   return count.Bytes();
}

void PrintTreeSummary(TTree &tree, Long64_t limit)
{
   const Long64_t streamed = TreeStreamEstimate(tree);
   if (streamed < limit && !EstimateIsExact(tree))
      tree.Print("");
   else
      PrintEstimatedSummary(tree, streamed);
}

} // namespace quorvel
