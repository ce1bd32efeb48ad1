// Database text into value slots: every conversion must agree with the C
// library's scanf conversion it stands in for, and never read or write past
// the text or the slot.
#include "CdbValueSlots.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace quorvel::CdbValueSlots;

namespace {

bool SameDouble(double a, double b)
{
   return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

void Check(const char *text)
{
   {
      ULong64_t v = 7, s = 7;
      unsigned long long r;
      bool ok = ToNumber(text, &v);
      int n = std::sscanf(text, "%llu", &r);
      if (ok != (n == 1) || (ok && v != r))
         std::abort();
      (void)s;
   }
   {
      Int_t v = 7;
      int r;
      bool ok = ToNumber(text, &v);
      int n = std::sscanf(text, "%d", &r);
      if (ok != (n == 1) || (ok && v != r))
         std::abort();
      if (!ok && v != 7)
         std::abort();
   }
   {
      Double_t v = 7;
      double r;
      bool ok = ToNumber(text, &v);
      int n = std::sscanf(text, "%lf", &r);
      if (ok != (n == 1) || (ok && !SameDouble(v, r)))
         std::abort();
   }
   {
      Float_t v = 7;
      float r;
      bool ok = ToNumber(text, &v);
      int n = std::sscanf(text, "%f", &r);
      if (ok != (n == 1) || (ok && !SameDouble(v, r)))
         std::abort();
   }
   {
      char out[kTextSize];
      std::memset(out, 'X', sizeof out);
      char ref[kTextSize] = {};
      if (!ToWord(text, out))
         std::abort();
      if (std::memchr(out, '\0', sizeof out) == nullptr)
         std::abort();
      // scanf's first word, cut to 49 bytes and then back to the start of
      // a UTF-8 character the cut would split.
      std::string word(std::strlen(text) + 1, '\0');
      int n = std::sscanf(text, "%s", &word[0]);
      word.resize(std::strlen(word.c_str()));
      if (n == 1 && word.size() > kMaxText) {
         std::size_t k = kMaxText;
         while (k > 0 && (static_cast<unsigned char>(word[k]) & 0xC0) == 0x80)
            --k;
         word.resize(k);
      }
      std::snprintf(ref, sizeof ref, "%s", word.c_str());
      if (n == 1 ? std::strcmp(out, ref) != 0 : out[0] != '\0')
         std::abort();
   }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   // The database client hands over NUL-terminated texts; an embedded NUL
   // ends the text there, as it would for the client.
   std::string text(reinterpret_cast<const char *>(data), size);
   Check(text.c_str());
   return 0;
}
