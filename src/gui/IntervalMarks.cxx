#include "IntervalMarks.h"

#include <cstdint>
#include <fstream>

namespace quorvel {

std::vector<double> ReadIntervalMarks(std::istream &in)
{
   std::vector<double> marks;
   // Fixed-width types: a field that does not fit its width fails the
   // extraction, which ends the reading like any other malformed record.
   std::int32_t a, b, t;
   std::int64_t c, d;
   while (in >> a >> b >> c >> d >> t)
      marks.push_back(static_cast<double>(t));
   return marks;
}

std::vector<double> ReadIntervalMarks(const char *path)
{
   std::ifstream in(path);
   if (!in)
      return {};
   return ReadIntervalMarks(in);
}

} // namespace quorvel
