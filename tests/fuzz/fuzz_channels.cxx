// "channels.dat": any bytes give the white-space separated tokens, each
// non-empty and free of white space, together holding every other byte;
// the family lookup takes any token; a name taken into the selection has no
// byte that ends or escapes its quotes, and the quoted form for messages is
// printable ASCII.
#include "ChannelList.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   std::string text(reinterpret_cast<const char *>(data), size);
   std::istringstream in(text);
   std::vector<std::string> names = quorvel::ReadChannelNames(in);
   std::string joined, expected;
   for (const std::string &n : names) {
      if (n.empty())
         std::abort();
      for (unsigned char c : n)
         if (std::isspace(c))
            std::abort();
      joined += n;
      std::string title, system;
      if (quorvel::ChannelFamily(n, &title, &system) && (title.empty() || system.empty()))
         std::abort();
      if (quorvel::IsSelectableChannelName(n) && n.find_first_of("\"\\;$()") != std::string::npos)
         std::abort();
      for (unsigned char c : quorvel::QuotedChannelName(n))
         if (c < 0x20 || c >= 0x7f)
            std::abort();
   }
   for (unsigned char c : text)
      if (!std::isspace(c))
         expected += static_cast<char>(c);
   if (joined != expected)
      std::abort();
   return 0;
}
