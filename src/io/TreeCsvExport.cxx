/*
 * Turns the entries of a tree into CSV records, one column per fixed-length leaf element. The
 * constructor walks the leaf list once and fixes two parallel plans: the columns with how each
 * value is written, and the header names. Writing then loads each entry into the tree's buffers
 * and formats every column from there, so a record is only meaningful right after its entry was
 * read. Text collects in one string that goes out in large pieces, and any read or write failure
 * ends the export with -1.
 */
#include "TreeCsvExport.h"

#include "CsvField.h"
#include "IsoTime.h"
#include "ReplacingWrite.h"
#include "TreeLayouts.h"

#include "TBranch.h"
#include "TError.h"
#include "TLeaf.h"
#include "TLeafC.h"
#include "TObjArray.h"
#include "TTree.h"

#include <cstring>

namespace quorvel {

namespace {

using EKind = TreeCsvExport::EKind;

struct TypeKind {
   const char *type;
   EKind kind;
};

// Leaf type names and how their values are written. "Char_t" is a text for a
// string leaf (/C) and a small integer for a byte leaf (/B), told apart by
// the leaf's class.
const TypeKind kTypes[] = {
   {"Char_t", EKind::kSigned},        {"UChar_t", EKind::kUnsigned},   {"Short_t", EKind::kSigned},
   {"UShort_t", EKind::kUnsigned},    {"Int_t", EKind::kSigned},       {"UInt_t", EKind::kUnsigned},
   {"Long_t", EKind::kSigned},        {"ULong_t", EKind::kUnsigned64}, {"Long64_t", EKind::kSigned},
   {"ULong64_t", EKind::kUnsigned64}, {"Float_t", EKind::kFloat},      {"Float16_t", EKind::kFloat},
   {"Double_t", EKind::kDouble},      {"Double32_t", EKind::kDouble},  {"Bool_t", EKind::kBool},
};

const char *const kTimeBranches[] = {"stime", "tsec", "Tstime"};

bool KindOf(TLeaf *leaf, EKind *kind)
{
   // Tested before the type names: a string leaf also calls itself Char_t and would otherwise
   // match the table as a small integer.
   if (dynamic_cast<TLeafC *>(leaf)) {
      *kind = EKind::kText;
      return true;
   }
   const char *type = leaf->GetTypeName();
   for (const TypeKind &t : kTypes)
      if (type && !std::strcmp(type, t.type)) {
         *kind = t.kind;
         return true;
      }
   return false;
}

// A branch with one leaf lends its own name; with several, branch pos and leaf x give pos.x.
std::string ColumnName(TLeaf *leaf)
{
   TBranch *branch = leaf->GetBranch();
   if (!branch || branch->GetListOfLeaves()->GetEntriesFast() == 1)
      return branch ? branch->GetName() : leaf->GetName();
   return std::string(branch->GetName()) + "." + leaf->GetName();
}

void AppendValue(std::string &line, const TreeCsvExport::Column &c)
{
   switch (c.kind) {
      case EKind::kText:
         AppendCsvText(line, static_cast<TLeafC *>(c.leaf)->GetValueString());
         break;
      case EKind::kSigned:
         AppendCsvInteger(line, c.leaf->GetValueLong64(c.index));
         break;
      case EKind::kUnsigned:
         AppendCsvUnsigned(line, static_cast<unsigned long long>(c.leaf->GetValueLong64(c.index)));
         break;
      case EKind::kUnsigned64: {
         // Taken from the leaf's buffer as unsigned 64-bit, so values above 2^63 stay exact. In a
         // merged tree 18446744073709541617 comes out as -9999; elsewhere it is written as it
         // stands.
         const ULong64_t v = static_cast<const ULong64_t *>(c.leaf->GetValuePointer())[c.index];
         if (c.unset && v == kMergedUnsetULong64)
            AppendCsvInteger(line, kMergedUnset);
         else
            AppendCsvUnsigned(line, v);
         break;
      }
      // A float is written as the double it converts to: readers read doubles.
      case EKind::kFloat:
      case EKind::kDouble:
         AppendCsvDouble(line, c.leaf->GetValue(c.index));
         break;
      case EKind::kBool:
         line += c.leaf->GetValue(c.index) != 0 ? "true" : "false";
         break;
   }
}

} // namespace

bool TreeCsvExport::IsTimeBranch(const char *name)
{
   for (const char *t : kTimeBranches)
      if (name && !std::strcmp(name, t))
         return true;
   return false;
}

// fMerged has to be set before the loop, since AddLeaf consults it. A null tree leaves no columns,
// and Write then returns -1.
TreeCsvExport::TreeCsvExport(TTree *tree) : fTree(tree), fMerged(tree && HasLayoutLeaves(*tree, MergedLayout()))
{
   TObjArray *leaves = tree ? tree->GetListOfLeaves() : nullptr;
   if (!leaves)
      return;
   for (Int_t i = 0; i <= leaves->GetLast(); ++i)
      if (auto *leaf = dynamic_cast<TLeaf *>(leaves->At(i)))
         AddLeaf(leaf);
}

void TreeCsvExport::AddLeaf(TLeaf *leaf)
{
   EKind kind;
   const std::string name = ColumnName(leaf);
   if (!KindOf(leaf, &kind)) {
      Warning("TreeCsvExport", "leaf %s of type %s is left out", name.c_str(), leaf->GetTypeName());
      return;
   }
   if (leaf->GetLeafCount()) {
      Warning("TreeCsvExport", "leaf %s has a variable length and is left out", name.c_str());
      return;
   }
   // A text is one column however long its buffer is; other leaves get one per element.
   const int n = kind == EKind::kText ? 1 : leaf->GetLenStatic();
   // The match is on the column name, so a leaf stime in a branch of several leaves, named
   // branch.stime, gets no ISO column.
   const bool iso =
      n == 1 && kind != EKind::kText && kind != EKind::kFloat && kind != EKind::kDouble && IsTimeBranch(name.c_str());
   const LeafSpec *merged = fMerged ? FindLeaf(MergedLayout(), name.c_str()) : nullptr;
   const bool unset = kind == EKind::kUnsigned64 && merged && merged->kind == kULong64;
   for (int i = 0; i < n; ++i) {
      // An iso column is one entry here but two in fHeader; AppendRecord must write the second
      // field too, or the records fall out of step with the header.
      fColumns.push_back({leaf, kind, i, iso, unset});
      fHeader.push_back(n == 1 ? name : name + "_" + std::to_string(i));
      if (iso)
         fHeader.push_back(name + "_iso");
   }
}

void TreeCsvExport::AppendRecord(std::string &line) const
{
   for (std::size_t i = 0; i < fColumns.size(); ++i) {
      const Column &c = fColumns[i];
      if (i)
         line += ',';
      AppendValue(line, c);
      if (c.iso) {
         line += ',';
         // Element 0 is the whole value, as iso is set only for leaves of length one. The comma is
         // already written, so a time of 0 or less still leaves its empty field.
         const long long t = c.leaf->GetValueLong64(0);
         if (t > 0)
            line += LocalIso8601(t);
      }
   }
   line += kCsvLineEnd;
}

long TreeCsvExport::Write(std::FILE *out)
{
   if (!fTree || !out)
      return -1;
   std::string line;
   // Empties the buffer even when the write fails; callers give up then.
   auto flush = [&line, out]() {
      const bool ok = std::fwrite(line.data(), 1, line.size(), out) == line.size();
      line.clear();
      return ok;
   };
   for (std::size_t i = 0; i < fHeader.size(); ++i) {
      if (i)
         line += ',';
      AppendCsvText(line, fHeader[i].c_str());
   }
   line += kCsvLineEnd;
   const Long64_t n = fTree->GetEntries();
   for (Long64_t e = 0; e < n; ++e) {
      // Only a negative result is an error; an entry that reads 0 bytes still gets its record.
      if (fTree->GetEntry(e) < 0)
         return -1;
      AppendRecord(line);
      // Checked between records, so the buffer passes 65536 bytes by less than one record.
      if (line.size() >= (1 << 16) && !flush())
         return -1;
   }
   // Sends the remainder, which for a tree without entries is just the header, and fflush brings
   // out errors still held back by stdio buffering.
   if (!flush() || std::fflush(out) != 0 || std::ferror(out))
      return -1;
   return static_cast<long>(n);
}

long TreeCsvExport::WriteFile(const std::string &path, std::string *error)
{
   long n = -1;
   // Keeps the entry count outside the callback, which can only report success; if the replacement
   // fails afterwards, the count is dropped for -1.
   auto write = [this, &n](std::FILE *out) { return (n = Write(out)) >= 0; };
   return WriteReplacing(path, "TreeCsvExport", write, error) ? n : -1;
}

} // namespace quorvel
