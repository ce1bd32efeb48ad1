#ifndef QUORVEL_COMMANDLINE_H
#define QUORVEL_COMMANDLINE_H
// The words of a batch command after its name, read by a table of the
// command's options: each names what it sets from the word after it (or, for
// a flag, from nothing). A word that is no option goes to the command's own
// handler of arguments; one that neither takes makes the line wrong.
//
//    const CommandOption<MyOptions> kOptions[] = {
//       {"--out", Keep<MyOptions, &MyOptions::out>},
//       {"--json", [](MyOptions &o, const char *) { return o.json = true; }, true},
//    };
//    if (!ReadCommandLine(argc, argv, kOptions, o, TakeFile)) ... usage

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace quorvel {

template<class Options>
struct CommandOption {
   const char *name;
   // Sets the option from its value (null for a flag); false: a value it refuses.
   bool (*take)(Options &, const char *value);
   bool flag = false;
};

// An option whose value is kept as it is.
template<class Options, std::string Options::*member>
bool Keep(Options &o, const char *value)
{
   o.*member = value;
   return true;
}

// An option whose value is read as the C library reads a number (a word that
// is no number gives 0, which the command's own checks then refuse).
template<class Options, class T, T Options::*member>
bool KeepNumber(Options &o, const char *value)
{
   if constexpr (std::is_integral_v<T>)
      o.*member = static_cast<T>(std::atoi(value));
   else
      o.*member = static_cast<T>(std::atof(value));
   return true;
}

// Reads argv[2..]: false for an unknown option, an option without its value,
// a value or an argument refused. Without a handler, arguments are refused.
template<class Options, std::size_t N>
bool ReadCommandLine(int argc, char **argv, const CommandOption<Options> (&options)[N], Options &o,
                     bool (*argument)(Options &, const char *) = nullptr)
{
   for (int i = 2; i < argc; ++i) {
      const CommandOption<Options> *found = nullptr;
      for (const CommandOption<Options> &c : options)
         if (!std::strcmp(argv[i], c.name))
            found = &c;
      if (!found) {
         if (!std::strncmp(argv[i], "--", 2) || !argument || !argument(o, argv[i]))
            return false;
      } else if (found->flag) {
         if (!found->take(o, nullptr))
            return false;
      } else if (i + 1 >= argc || !found->take(o, argv[++i])) {
         return false;
      }
   }
   return true;
}

} // namespace quorvel

#endif
