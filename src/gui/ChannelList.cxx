/*
 * Turns the text of a channel list into names and judges them one at a time. Reading keeps each
 * token as it stands, so a caller tests a name with IsSelectableChannelName before it enters a
 * selection, sorts it with ChannelFamily, and prints a refused one through QuotedChannelName. The
 * functions share no changing state.
 */
#include "ChannelList.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace quorvel {

std::vector<std::string> ReadChannelNames(std::istream &in)
{
   std::vector<std::string> names;
   std::string token;
   while (in >> token)
      names.push_back(token);
   return names;
}

std::vector<std::string> ReadChannelNames(const char *path)
{
   std::ifstream in(path);
   if (!in)
      return {};
   return ReadChannelNames(in);
}

bool ChannelFamily(const std::string &name, std::string *menuTitle, std::string *system)
{
   static const struct {
      const char *prefix, *title, *system;
   } kFamilies[] = {
      {"inp", "Inplane", "tolven"},    {"pra", "Praxial", "tolven"}, {"axi", "Axial", "tolven"},
      {"pro", "Projective", "tolven"}, {"ccc", "CCC", "vastel"},     {"ref", "Reference", "vastel"},
   };
   for (const auto &f : kFamilies) {
      // A name shorter than three characters compares unequal to every prefix, so it ends in false
      // with both outputs untouched.
      if (name.compare(0, 3, f.prefix) == 0) {
         if (menuTitle)
            *menuTitle = f.title;
         if (system)
            *system = f.system;
         return true;
      }
   }
   return false;
}

bool IsSelectableChannelName(const std::string &name)
{
   for (unsigned char c : name) {
      if (c < 0x20 || c == 0x7f || std::strchr("\"\\;$()", c))
         return false;
   }
   return !name.empty();
}

std::string QuotedChannelName(const std::string &name)
{
   std::string out = "\"";
   // Unsigned, so that a byte such as 0xe9 counts as 233 and prints as \xe9 instead of a
   // sign-extended number.
   for (unsigned char c : name) {
      if (c < 0x20 || c >= 0x7f) {
         char hex[8];
         std::snprintf(hex, sizeof hex, "\\x%02x", c);
         out += hex;
      } else {
         out += static_cast<char>(c);
      }
   }
   return out + "\"";
}

} // namespace quorvel
