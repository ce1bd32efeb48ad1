#include "CdbValueSlots.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace CdbValueSlots {

namespace {


const Entry kAlignment[] = {
   {"since_t", "l", kULong64}, {"till_t", "l", kULong64}, {"name", "C50", kString},  {"chanid", "I", kInt},
   {"seqnr", "I", kInt},       {"glob_err", "I", kInt},   {"anal_err", "I", kInt},   {"stime", "I", kInt},
   {"ctime", "C50", kString},  {"x", "D", kDouble},       {"y", "D", kDouble},       {"scale", "D", kDouble},
   {"rotZ", "D", kDouble},     {"x_err", "D", kDouble},   {"y_err", "D", kDouble},   {"scale_err", "D", kDouble},
   {"rotZ_err", "D", kDouble},
};
const Entry kAlignmentDerived[] = {{"chapos", "I", kInt}, {"bolnr", "I", kInt}};

const Entry kEndcap[] = {
   {"since_t", "l", kULong64}, {"till_t", "l", kULong64}, {"devID", "I", kInt},   {"devno", "I", kInt},
   {"devtyp", "I", kInt},      {"valid", "I", kInt},      {"run", "I", kInt},     {"cycle", "I", kInt},
   {"exposure", "I", kInt},    {"tsec", "I", kInt},       {"x", "D", kDouble},    {"y", "D", kDouble},
   {"mag", "D", kDouble},      {"rot", "D", kDouble},     {"err", "I", kInt},     {"date", "C50", kString},
};

const Entry kTemperature[] = {
   {"since_t", "l", kULong64}, {"till_t", "l", kULong64}, {"chamber", "C50", kString}, {"seqnr", "I", kInt},
   {"stime", "I", kInt},       {"T00", "D", kDouble},     {"T01", "D", kDouble},       {"T02", "D", kDouble},
   {"T03", "D", kDouble},      {"T04", "D", kDouble},     {"T05", "D", kDouble},       {"T06", "D", kDouble},
   {"T07", "D", kDouble},      {"T08", "D", kDouble},     {"T09", "D", kDouble},       {"T10", "D", kDouble},
   {"T11", "D", kDouble},      {"T12", "D", kDouble},     {"T13", "D", kDouble},       {"T14", "D", kDouble},
   {"T15", "D", kDouble},      {"T16", "D", kDouble},     {"T17", "D", kDouble},       {"T18", "D", kDouble},
   {"T19", "D", kDouble},      {"T20", "D", kDouble},     {"T21", "D", kDouble},       {"T22", "D", kDouble},
   {"T23", "D", kDouble},      {"T24", "D", kDouble},     {"T25", "D", kDouble},       {"T26", "D", kDouble},
   {"T27", "D", kDouble},      {"T28", "D", kDouble},     {"T29", "D", kDouble},
};

const Entry kField[] = {
   {"since_t", "l", kULong64}, {"till_t", "l", kULong64}, {"chamber", "C50", kString}, {"sensor", "I", kInt},
   {"seqnr", "I", kInt},       {"stime", "I", kInt},      {"H1", "I", kInt},           {"H2", "I", kInt},
   {"H3", "I", kInt},          {"Tb", "D", kDouble},
};

const Entry kIrvo[] = {
   {"since_t", "l", kULong64}, {"till_t", "l", kULong64}, {"corrid", "C50", kString}, {"Typ", "C50", kString},
   {"Jff", "I", kInt},         {"Jzz", "I", kInt},        {"Job", "I", kInt},         {"s", "D", kDouble},
   {"z", "D", kDouble},        {"t", "D", kDouble},       {"ts", "D", kDouble},       {"tz", "D", kDouble},
   {"tt", "D", kDouble},       {"torw", "D", kDouble},    {"sagro", "D", kDouble},    {"saghv", "D", kDouble},
   {"dwro", "D", kDouble},     {"dwhv", "D", kDouble},    {"saglbv", "D", kDouble},   {"saglbh", "D", kDouble},
   {"dwac", "D", kDouble},     {"Temp", "D", kDouble},    {"cycle", "I", kInt},
};

template <std::size_t N>
constexpr int Count(const Entry (&)[N])
{
   return static_cast<int>(N);
}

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

Layout LayoutOf(int itable)
{
   switch (itable) {
   case 0: return {kAlignment, Count(kAlignment), kAlignmentDerived, Count(kAlignmentDerived)};
   case 1: return {kEndcap, Count(kEndcap), nullptr, 0};
   case 2: return {kTemperature, Count(kTemperature), nullptr, 0};
   case 3: return {kField, Count(kField), nullptr, 0};
   case 4:
   case 5: return {kIrvo, Count(kIrvo), nullptr, 0};
   default: return {nullptr, 0, nullptr, 0};
   }
}

const Entry *Find(const Layout &layout, const char *name)
{
   if (!name)
      return nullptr;
   for (int i = 0; i < layout.nfields; ++i)
      if (std::strcmp(layout.fields[i].name, name) == 0)
         return &layout.fields[i];
   return nullptr;
}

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

void *Slots::Address(Kind kind, int index)
{
   switch (kind) {
   case kULong64: return &l[index];
   case kInt: return &i[index];
   case kFloat: return &f[index];
   case kDouble: return &d[index];
   case kString: return c[index];
   }
   return nullptr;
}

bool Slots::Convert(Kind kind, int index, const char *text)
{
   switch (kind) {
   case kULong64: return ToULong64(text, &l[index]);
   case kInt: return ToInt(text, &i[index]);
   case kFloat: return ToFloat(text, &f[index]);
   case kDouble: return ToDouble(text, &d[index]);
   case kString: return ToWord(text, c[index]);
   }
   return false;
}

void Slots::MarkMissing(Kind kind, int index)
{
   switch (kind) {
   case kULong64: l[index] = 0; break;
   case kInt: i[index] = -100000; break;
   case kFloat: f[index] = -100000.0f; break;
   case kDouble: d[index] = -100000.0; break;
   case kString: c[index][0] = '\0'; break;
   }
}

} // namespace CdbValueSlots
