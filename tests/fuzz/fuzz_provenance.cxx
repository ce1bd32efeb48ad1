// A stored provenance record: any bytes are read or refused with a reason,
// never deeper than the nesting limit; what is read writes out and reads
// back as the same record; its text for the terminal holds no control but
// the line ends and grows at most in proportion to the bytes read.
#include "ProvenanceFormat.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool HasControl(const std::string &text)
{
   for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      const bool c1 = c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0;
      if ((c < 0x20 && c != '\n') || c == 0x7f || c1)
         return true;
   }
   return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   const std::string stored(reinterpret_cast<const char *>(data), size);
   quorvel::ProvenanceRecord r;
   std::string problem;
   const bool read = quorvel::ProvenanceFromJson(stored, &r, &problem);
   if (read != problem.empty())
      std::abort();
   if (!read)
      return 0;
   const std::string json = quorvel::ProvenanceToJson(r);
   quorvel::ProvenanceRecord back;
   if (!quorvel::ProvenanceFromJson(json, &back, &problem) || quorvel::ProvenanceToJson(back) != json)
      std::abort();
   // The defaults of an empty record, then a few hundred bytes a merge level
   // at the deepest indent for each byte.
   const std::string text = quorvel::ProvenanceToText(r);
   if (HasControl(text) || text.size() > 1000 + 400 * size)
      std::abort();
   return 0;
}
