#include "TreeTextExport.h"

#include "ReplacingWrite.h"

#include "TLeaf.h"
#include "TLeafB.h"
#include "TLeafC.h"
#include "TObjArray.h"
#include "TTree.h"

#include <cerrno>
#include <cstring>

namespace quorvel {
namespace TreeTextExport {

namespace {

// The leaf's text. A string leaf keeps its text NUL-terminated in its own
// buffer; a byte leaf that calls itself Char_t is read only within its
// buffer, since nothing guarantees a terminating NUL there.
void AppendChars(std::string &line, TLeaf *leaf)
{
   if (auto *lc = dynamic_cast<TLeafC *>(leaf)) {
      const char *s = lc->GetValueString();
      if (s)
         line += s;
      return;
   }
   if (auto *lb = dynamic_cast<TLeafB *>(leaf)) {
      const char *s = static_cast<const char *>(lb->GetValuePointer());
      Int_t n = lb->GetLen();
      if (s && n > 0)
         line.append(s, strnlen(s, n));
      return;
   }
   auto c = static_cast<char>(leaf->GetValue(0));
   if (c)
      line += c;
}

} // namespace

std::string FormatEntry(TTree *tree)
{
   std::string line;
   if (!tree)
      return line;
   TObjArray *leaves = tree->GetListOfLeaves();
   if (!leaves)
      return line;
   char buf[64];
   for (Int_t i = 0; i <= leaves->GetLast(); ++i) {
      auto *leaf = dynamic_cast<TLeaf *>(leaves->At(i));
      if (!leaf)
         continue;
      const char *type = leaf->GetTypeName();
      if (!type)
         continue;
      if (!std::strcmp(type, "Char_t")) {
         line += ' ';
         AppendChars(line, leaf);
      } else if (!std::strcmp(type, "Int_t")) {
         std::snprintf(buf, sizeof buf, " %d", static_cast<Int_t>(leaf->GetValueLong64(0)));
         line += buf;
      } else if (!std::strcmp(type, "ULong64_t")) {
         std::snprintf(buf, sizeof buf, " %llu",
                       static_cast<unsigned long long>(static_cast<ULong64_t>(leaf->GetValueLong64(0))));
         line += buf;
      } else if (!std::strcmp(type, "Double_t")) {
         std::snprintf(buf, sizeof buf, " %g", static_cast<Double_t>(leaf->GetValue(0)));
         line += buf;
      }
   }
   return line;
}

long WriteEntries(TTree *tree, std::FILE *out, std::string *error)
{
   long lines = 0;
   if (!tree || !out)
      return -1;
   // Every entry the tree holds: an entry whose leaves are all empty texts
   // reads no bytes, and must not end the export early. An entry that
   // cannot be read makes the export fail: a table with entries missing
   // would pass for the whole tree.
   const Long64_t n = tree->GetEntries();
   for (Long64_t i = 0; i < n; ++i) {
      if (tree->GetEntry(i) < 0) {
         if (error)
            *error = "entry " + std::to_string(i) + " of the tree cannot be read";
         return -1;
      }
      std::string line = FormatEntry(tree);
      line += '\n';
      if (std::fwrite(line.data(), 1, line.size(), out) != line.size())
         return -1;
      ++lines;
   }
   if (std::fflush(out) != 0 || std::ferror(out))
      return -1;
   return lines;
}

long WriteFile(TTree *tree, const char *name, std::string *error)
{
   // Written beside the target and renamed when complete, so that a failure
   // or a signal leaves no partial table and keeps an earlier one.
   long lines = -1;
   std::string unreadable;
   auto write = [&](std::FILE *out) {
      lines = WriteEntries(tree, out, &unreadable);
      return lines >= 0;
   };
   if (!quorvel::WriteReplacing(name ? name : "", "SaveCurrentTreeToAscii", write, error)) {
      if (error && !unreadable.empty())
         *error = unreadable;
      return -1;
   }
   return lines;
}

} // namespace TreeTextExport
} // namespace quorvel
