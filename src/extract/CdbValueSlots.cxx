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

// How the C library reads each number type: the strto* function of the
// fast path and the scanf conversion whose result it must match.
template <typename T>
struct CLibrary;

template <>
struct CLibrary<ULong64_t> {
   static unsigned long long Read(const char *text, char **end) { return std::strtoull(text, end, 10); }
   static constexpr const char *kScan = "%llu";
};

template <>
struct CLibrary<Int_t> {
   // scanf reads "%d" as a long and narrows it; so does this.
   static long Read(const char *text, char **end) { return std::strtol(text, end, 10); }
   static constexpr const char *kScan = "%d";
};

template <>
struct CLibrary<Float_t> {
   static float Read(const char *text, char **end) { return std::strtof(text, end); }
   static constexpr const char *kScan = "%f";
};

template <>
struct CLibrary<Double_t> {
   static double Read(const char *text, char **end) { return std::strtod(text, end); }
   static constexpr const char *kScan = "%lf";
};

} // namespace

template <typename T>
bool ToNumber(const char *text, T *out)
{
   char *end;
   const auto v = CLibrary<T>::Read(text, &end);
   if (end != text && Whole(end)) {
      *out = static_cast<T>(v);
      return true;
   }
   T s;
   if (std::sscanf(text, CLibrary<T>::kScan, &s) != 1)
      return false;
   *out = s;
   return true;
}

template bool ToNumber<ULong64_t>(const char *, ULong64_t *);
template bool ToNumber<Int_t>(const char *, Int_t *);
template bool ToNumber<Float_t>(const char *, Float_t *);
template bool ToNumber<Double_t>(const char *, Double_t *);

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
