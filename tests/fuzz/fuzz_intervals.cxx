// "intervals.txt": any bytes give at most one mark per five numbers (each
// number read takes at least one run of digits), all within 32 bits.
#include "IntervalMarks.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   std::string text(reinterpret_cast<const char *>(data), size);
   std::istringstream in(text);
   std::vector<double> marks = quorvel::ReadIntervalMarks(in);
   size_t runs = 0;
   for (size_t i = 0; i < text.size(); ++i)
      runs += std::isdigit(static_cast<unsigned char>(text[i])) &&
              (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1])));
   if (marks.size() * 5 > runs)
      std::abort();
   for (double m : marks)
      if (m != static_cast<double>(static_cast<std::int32_t>(m)))
         std::abort();
   return 0;
}
