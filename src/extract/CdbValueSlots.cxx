#include "CdbValueSlots.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorvel {
namespace CdbValueSlots {

namespace {

// scanf's white space: the C locale's isspace set.
inline bool IsSpace(char c)
{
   return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool IsContinuation(char c)
{
   return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The fast conversions agree with scanf whenever they consume the whole
// first word. Anything else (trailing letters, "0x", "infin", "1e") is rare
// in a database column and goes to scanf itself, so that the rules for
// partly numeric text stay exactly the C library's.
inline bool Whole(const char *end)
{
   return *end == '\0' || IsSpace(*end);
}

} // namespace

bool ToULong64(const char *text, ULong64_t *out)
{
   char *end;
   unsigned long long v = std::strtoull(text, &end, 10);
   if (end != text && Whole(end)) {
      *out = v;
      return true;
   }
   unsigned long long s;
   if (std::sscanf(text, "%llu", &s) != 1)
      return false;
   *out = s;
   return true;
}

bool ToInt(const char *text, Int_t *out)
{
   char *end;
   // scanf reads "%d" as a long and narrows it; so does this.
   long v = std::strtol(text, &end, 10);
   if (end != text && Whole(end)) {
      *out = static_cast<Int_t>(v);
      return true;
   }
   int s;
   if (std::sscanf(text, "%d", &s) != 1)
      return false;
   *out = s;
   return true;
}

bool ToDouble(const char *text, Double_t *out)
{
   char *end;
   double v = std::strtod(text, &end);
   if (end != text && Whole(end)) {
      *out = v;
      return true;
   }
   double s;
   if (std::sscanf(text, "%lf", &s) != 1)
      return false;
   *out = s;
   return true;
}

bool ToFloat(const char *text, Float_t *out)
{
   char *end;
   float v = std::strtof(text, &end);
   if (end != text && Whole(end)) {
      *out = v;
      return true;
   }
   float s;
   if (std::sscanf(text, "%f", &s) != 1)
      return false;
   *out = s;
   return true;
}

bool ToWord(const char *text, char (&out)[kTextSize])
{
   const char *p = text;
   while (IsSpace(*p))
      ++p;
   int n = 0;
   while (p[n] && !IsSpace(p[n]) && n < kMaxText)
      ++n;
   // A word cut short ends before the UTF-8 character the cut would split:
   // a lone lead byte would make the text invalid.
   if (n == kMaxText && p[n] && !IsSpace(p[n]))
      while (n > 0 && IsContinuation(p[n]))
         --n;
   std::memcpy(out, p, n);
   out[n] = '\0';
   return true;
}

} // namespace CdbValueSlots
} // namespace quorvel
