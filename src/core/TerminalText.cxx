#include "TerminalText.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace quorvel {

namespace {

// Valid UTF-8 sequences by their first byte: length and the range of the
// second byte (the others are 0x80 to 0xBF), without overlong forms,
// surrogates or code points above U+10FFFF.
struct Utf8Lead {
   unsigned char first, last, length, secondLow, secondHigh;
};
const Utf8Lead kUtf8Leads[] = {{0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
                               {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
                               {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F}};

// Length of the valid UTF-8 sequence of more than one byte at s[i], or 0.
std::size_t Utf8Length(const std::string &s, std::size_t i)
{
   auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
   for (const Utf8Lead &l : kUtf8Leads) {
      if (byte(i) < l.first || byte(i) > l.last)
         continue;
      if (i + l.length > s.size() || byte(i + 1) < l.secondLow || byte(i + 1) > l.secondHigh)
         return 0;
      for (std::size_t k = i + 2; k < i + l.length; ++k)
         if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
      return l.length;
   }
   return 0;
}

std::string Escape(const char *form, unsigned value)
{
   char buf[8];
   std::snprintf(buf, sizeof buf, form, value);
   return buf;
}

// A byte of no printable ASCII character, escaped: tab, line feed and
// carriage return by name, any other as \xhh.
std::string EscapedByte(unsigned char c)
{
   static const std::pair<char, const char *> kNamed[] = {{'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}};
   auto named = std::find_if(std::begin(kNamed), std::end(kNamed), [c](const auto &n) { return n.first == c; });
   return named != std::end(kNamed) ? named->second : Escape("\\x%02x", c);
}

// Appends the bytes from s[i] on, the first of them outside ASCII, as a
// terminal may be given them; the number of bytes taken.
std::size_t AppendNonAscii(const std::string &s, std::size_t i, std::string &out)
{
   const auto c = static_cast<unsigned char>(s[i]);
   const std::size_t n = Utf8Length(s, i);
   const auto second = n ? static_cast<unsigned char>(s[i + 1]) : 0;
   if (n == 0)
      out += Escape("\\x%02x", c); // not UTF-8: a terminal may take the byte as a control
   else if (c == 0xC2 && second < 0xA0)
      out += Escape("\\u%04x", second); // U+0080 to U+009F, the C1 controls
   else
      out.append(s, i, n);
   return n ? n : 1;
}

} // namespace

std::string TerminalText(const std::string &s, Escaping escaping)
{
   const bool exact = escaping == Escaping::kExact;
   std::string out;
   out.reserve(s.size());
   for (std::size_t i = 0; i < s.size();) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (exact && c == '\\') {
         out += "\\\\";
         ++i;
      } else if (c >= 0x20 && c < 0x7F) {
         out += s[i++];
      } else if (c < 0x80 || exact) {
         out += EscapedByte(c);
         ++i;
      } else {
         i += AppendNonAscii(s, i, out);
      }
   }
   return out;
}

} // namespace quorvel
