// Text export of a tree: the input picks the leaves (string, byte array,
// Int_t, ULong64_t, Double_t, Float_t) and their contents; the export of
// every entry must stay within the leaves' buffers and write one line per
// entry.
#include "TreeTextExport.h"

#include "TError.h"
#include "TROOT.h"
#include "TTree.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Reader {
   const uint8_t *p;
   size_t n;
   uint8_t Byte() { return n ? (--n, *p++) : 0; }
   void Bytes(void *dst, size_t k)
   {
      std::memset(dst, 0, k);
      size_t m = k < n ? k : n;
      std::memcpy(dst, p, m);
      p += m;
      n -= m;
   }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
   gErrorIgnoreLevel = kFatal;
   gROOT->SetBatch(true);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   Reader r{data, size};
   const int nleaves = 1 + r.Byte() % 6;
   const int nentries = r.Byte() % 4;

   // Each leaf's buffer: large enough for any of the kinds below.
   std::vector<std::vector<char>> buffers(nleaves, std::vector<char>(64));
   std::vector<int> kinds(nleaves);
   TDirectory::TContext context(nullptr);
   auto tree = std::make_unique<TTree>("tree", "fuzz");
   tree->SetDirectory(nullptr);
   for (int i = 0; i < nleaves; ++i) {
      kinds[i] = r.Byte() % 6;
      std::string name = "f" + std::to_string(i);
      const char *codes[] = {"/C", "[8]/B", "/I", "/l", "/D", "/F"};
      std::string leaf = name + (kinds[i] == 1 ? "[8]/B" : codes[kinds[i]]);
      tree->Branch(name.c_str(), buffers[i].data(), leaf.c_str());
   }
   for (int e = 0; e < nentries; ++e) {
      for (int i = 0; i < nleaves; ++i) {
         std::vector<char> &b = buffers[i];
         if (kinds[i] == 0) {
            // A NUL-terminated text of up to 63 bytes.
            size_t len = r.Byte() % 64;
            r.Bytes(b.data(), len);
            b[len] = '\0';
         } else {
            r.Bytes(b.data(), 8);
         }
      }
      tree->Fill();
   }
   FILE *out = std::fopen("/dev/null", "w");
   long lines = TreeTextExport::WriteEntries(tree.get(), out);
   std::fclose(out);
   if (lines != nentries) {
      std::fprintf(stderr, "export wrote %ld lines for %d entries\n", lines, nentries);
      for (int k : kinds)
         std::fprintf(stderr, " kind %d\n", k);
      for (int e = 0; e < nentries; ++e)
         std::fprintf(stderr, " entry %d reads %d\n", e, tree->GetEntry(e));
      std::abort();
   }
   for (int e = 0; e < nentries; ++e) {
      tree->GetEntry(e);
      std::string line = TreeTextExport::FormatEntry(tree.get());
      // One blank-led field per exported leaf: never fewer blanks than
      // numeric leaves.
      int numeric = 0, blanks = 0;
      for (int k : kinds)
         numeric += k >= 2 && k <= 4;
      for (char c : line)
         blanks += c == ' ';
      if (blanks < numeric)
         std::abort();
   }
   return 0;
}
