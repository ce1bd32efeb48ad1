/*
 * Reads the settings into a single Store on first use and answers the accessors from it. Get()
 * takes the first readable candidate file into a TEnv, then sends each key through Lookup(), where
 * the environment goes before the file; Count(), Flag() and ReportChoice() turn the text into
 * checked values. Passwords take a second path, VerbatimValue(), which reads the file itself. The
 * Store lives until Reload() drops it. Path() alone looks at its variable again on each call.
 */
#include "QuorvelSettings.h"

#include "WorkFiles.h"

#include "TEnv.h"
#include "TError.h"
#include "TSystem.h"

#include <sys/stat.h>
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace quorvel {

namespace {

constexpr int kDefaultExtractTimeout = 1800;
constexpr int kDefaultFollowSeconds = 60;
constexpr long kMostThreads = 1024;

// The credentials are zeroed, so a host, user or password nobody gave is an empty string. An empty
// source means that no settings file was read; candidates are kept for NoHostMessage().
struct Store {
   QuorvelSettings::Credentials main{}, irvo{};
   bool mainSSL = false, irvoSSL = false;
   int extractTimeout = kDefaultExtractTimeout;
   int followSeconds = kDefaultFollowSeconds;
   int mergeThreads = 0;
   int extractConnections = 1;
   QuorvelSettings::ReportOutputs reports;
   std::string path, monitorDir, irvoPlotFile, source;
   std::string candidates[2];
};

std::unique_ptr<Store> gStore;
bool gPathWarned = false;

// One setting: the environment wins over the file, and an overlong value is
// refused (named by key, never shown) so that no fixed buffer is overrun. A
// default made from a long QUORVELPATH is no value anybody supplied and goes
// into no fixed buffer: it is kept.
std::string Lookup(TEnv *env, const char *key, const char *var, const std::string &def)
{
   const char *v = std::getenv(var);
   // Only an unset variable falls through to the file: one that is set but empty still wins, and
   // gives an empty value.
   if (!v && env)
      v = env->GetValue(key, (const char *)nullptr);
   std::string value = v ? v : def;
   if (v && value.size() > QuorvelSettings::kMaxValueLength) {
      Error("QuorvelSettings", "the value of %s (or %s) is longer than %zu characters and is ignored", key, var,
            QuorvelSettings::kMaxValueLength);
      // The refusal returns empty text, not def. Count() then warns as well and takes its default,
      // and Flag() reads it as off.
      return "";
   }
   return value;
}

// The value of key in a resource file as written: the last line "key: value"
// wins; blanks around an unquoted value are dropped, a value in double
// quotes is taken between them. False if the file names no such key.
bool VerbatimValue(const std::string &file, const std::string &key, std::string &value)
{
   std::ifstream in(file);
   std::string line;
   bool found = false;
   while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r')
         line.pop_back();
      std::size_t p = line.find_first_not_of(" \t");
      if (p == std::string::npos || line.compare(p, key.size(), key) != 0)
         continue;
      p = line.find_first_not_of(" \t", p + key.size());
      // The colon must follow the key, blanks aside. This turns away longer names that merely
      // begin with it: for Quorvel.Main.Password, a line "Quorvel.Main.Password2: x" stops at the
      // 2.
      if (p == std::string::npos || line[p] != ':')
         continue;
      std::string v = line.substr(p + 1);
      const std::size_t b = v.find_first_not_of(" \t");
      const std::size_t e = v.find_last_not_of(" \t");
      v = b == std::string::npos ? "" : v.substr(b, e - b + 1);
      // A lone double quote is both front and back of its value; the size test keeps it as it
      // stands.
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
         v = v.substr(1, v.size() - 2);
      value = v;
      found = true;
   }
   return found;
}

void Fill(char *dst, const std::string &src)
{
   std::strncpy(dst, src.c_str(), QuorvelSettings::kMaxValueLength);
   // strncpy writes no terminator when the source fills all 99 characters, so the hundredth byte
   // is set here.
   dst[QuorvelSettings::kMaxValueLength] = '\0';
}

void ReadCredentials(TEnv *env, const std::string &source, const char *set, QuorvelSettings::Credentials &c)
{
   // The offsets let one loop fill the three buffers. Each must hold kMaxValueLength + 1 bytes,
   // because Fill() writes that many.
   static const struct {
      const char *field;
      std::size_t offset;
   } kFields[] = {
      {"Host", offsetof(QuorvelSettings::Credentials, host)},
      {"User", offsetof(QuorvelSettings::Credentials, user)},
      {"Password", offsetof(QuorvelSettings::Credentials, password)},
   };
   for (const auto &f : kFields) {
      std::string key = std::string("Quorvel.") + set + "." + f.field;
      // For the set "Main" and the field "Password" the key is Quorvel.Main.Password and the
      // variable, once in capitals, QUORVEL_MAIN_PASSWORD.
      std::string var = "QUORVEL_" + std::string(set) + "_" + f.field;
      for (auto &ch : var)
         ch = std::toupper(static_cast<unsigned char>(ch));
      std::string value = Lookup(env, key.c_str(), var.c_str(), "");
      // A password is a password, not a text for the resource format to expand.
      std::string verbatim;
      // The value from Lookup() has been through TEnv, which expands "$NAME", so the text as
      // written replaces it. A variable that is set, even to nothing, skips this step, or the file
      // would override the environment.
      if (f.offset == offsetof(QuorvelSettings::Credentials, password) && !std::getenv(var.c_str()) &&
          !source.empty() && VerbatimValue(source, key, verbatim))
         value =
            verbatim.size() > QuorvelSettings::kMaxValueLength ? Lookup(env, key.c_str(), var.c_str(), "") : verbatim;
      Fill(reinterpret_cast<char *>(&c) + f.offset, value);
   }
}

bool Flag(TEnv *env, const char *key, const char *var)
{
   std::string v = Lookup(env, key, var, "0");
   // Other spellings, "True" or "2" for instance, read as off without a warning.
   return v == "1" || v == "yes" || v == "true" || v == "on" || v == "YES" || v == "TRUE" || v == "ON";
}

// A count of what from 0 to most; anything else gives a warning and def.
int Count(TEnv *env, const char *key, const char *var, int def, const char *what, long most)
{
   const std::string v = Lookup(env, key, var, std::to_string(def));
   char *end = nullptr;
   const long n = std::strtol(v.c_str(), &end, 10);
   // strtol stops at the first character it cannot use, so "30s" leaves end at the s and is
   // refused. Empty text needs its own test, since it would pass as 0. A number too large for long
   // comes back as LONG_MAX and fails the upper bound.
   if (v.empty() || *end != '\0' || n < 0 || n > most) {
      Warning("QuorvelSettings", "%s (or %s) is \"%s\", not a number of %s; %d is used", key, var, v.c_str(), what,
              def);
      return def;
   }
   return static_cast<int>(n);
}

// A whole number of seconds, 0 or more; anything else gives a warning and the default.
int Seconds(TEnv *env, const char *key, const char *var, int def)
{
   // The upper bound of 1000000000 keeps the result within a 32-bit int when Count() narrows it.
   return Count(env, key, var, def, "seconds", 1000000000L);
}

// "ps", "pdf" or "both"; anything else gives a warning and both.
QuorvelSettings::ReportOutputs ReportChoice(TEnv *env)
{
   const std::string v = Lookup(env, "Quorvel.Reports", "QUORVEL_REPORTS", "both");
   // Both outputs start switched on, so a choice of one only has to clear the other.
   QuorvelSettings::ReportOutputs r;
   if (v == "ps")
      r.pdf = false;
   else if (v == "pdf")
      r.ps = false;
   else if (v != "both")
      Warning("QuorvelSettings",
              "Quorvel.Reports (or QUORVEL_REPORTS) is \"%s\", not ps, pdf or both; both are written", v.c_str());
   return r;
}

// A settings file holding a password must not be readable by others.
void CheckPermissions(const std::string &file, const Store &s)
{
   struct stat st;
   if (stat(file.c_str(), &st) != 0)
      return;
   bool hasPassword = std::strlen(s.main.password) || std::strlen(s.irvo.password);
   // One permission bit for group or others is enough: mode 0640 warns, 0600 does not. The
   // settings are used either way.
   if (hasPassword && (st.st_mode & (S_IRWXG | S_IRWXO)))
      Warning("QuorvelSettings",
              "settings file \"%s\" holds a password and can be read by group or others; "
              "it should be readable by its owner only (chmod 0600)",
              file.c_str());
}

Store &Get()
{
   if (gStore)
      return *gStore;
   gStore.reset(new Store);
   Store &s = *gStore;

   const char *qp = std::getenv("QUORVELPATH");
   // An empty QUORVELPATH counts as unset. The candidates and the default paths below keep this
   // base until Reload(), even if the variable changes meanwhile.
   std::string base = qp && *qp ? qp : ".";

   s.candidates[0] = base + "/quorvel.rc";
   const char *home = std::getenv("HOME");
   s.candidates[1] = std::string(home && *home ? home : gSystem->HomeDirectory()) + "/.quorvelrc";
   std::unique_ptr<TEnv> env;
   for (const auto &c : s.candidates) {
      // AccessPathName() returns false when the file can be accessed, hence the negation. The
      // search ends at the first readable file; the two are not merged, so a key absent from
      // quorvel.rc is not looked for in .quorvelrc.
      if (!gSystem->AccessPathName(c.c_str(), kReadPermission)) {
         env.reset(new TEnv());
         env->ReadFile(c.c_str(), kEnvUser);
         s.source = c;
         break;
      }
   }
   ReadCredentials(env.get(), s.source, "Main", s.main);
   ReadCredentials(env.get(), s.source, "Irvo", s.irvo);
   s.extractTimeout = Seconds(env.get(), "Quorvel.ExtractTimeout", "QUORVEL_EXTRACT_TIMEOUT", kDefaultExtractTimeout);
   s.followSeconds = Seconds(env.get(), "Quorvel.FollowSeconds", "QUORVEL_FOLLOW_SECONDS", kDefaultFollowSeconds);
   // Count() accepts 0, which means no limit for the extraction timeout, but the interval between
   // updates must be at least 1.
   if (s.followSeconds == 0)
      s.followSeconds = kDefaultFollowSeconds;
   s.reports = ReportChoice(env.get());
   s.mergeThreads = Count(env.get(), "Quorvel.MergeThreads", "QUORVEL_MERGE_THREADS", 0, "threads", kMostThreads);
   // A count of 0 passes the check without a warning and is raised to 1; 17 is above the limit, so
   // it warns and also gives 1.
   s.extractConnections = std::max(1, Count(env.get(), "Quorvel.ExtractConnections", "QUORVEL_EXTRACT_CONNECTIONS", 1,
                                            "connections", QuorvelSettings::kMostExtractConnections));
   s.mainSSL = Flag(env.get(), "Quorvel.Main.SSL", "QUORVEL_MAIN_SSL");
   s.irvoSSL = Flag(env.get(), "Quorvel.Irvo.SSL", "QUORVEL_IRVO_SSL");
   s.monitorDir =
      Lookup(env.get(), "Quorvel.MonitorDir", "QUORVEL_MONITOR_DIR", base + "/" + quorvel::kMonitorDirectory);
   s.irvoPlotFile =
      Lookup(env.get(), "Quorvel.IrvoPlotFile", "QUORVEL_IRVO_PLOT_FILE", quorvel::DefaultIrvoPlotFile(base));
   // This has to follow ReadCredentials(), as it looks at the passwords already stored.
   if (!s.source.empty())
      CheckPermissions(s.source, s);
   return s;
}

} // namespace

namespace QuorvelSettings {

const Credentials &Main()
{
   return Get().main;
}
const Credentials &Irvo()
{
   return Get().irvo;
}
bool MainSSL()
{
   return Get().mainSSL;
}
bool IrvoSSL()
{
   return Get().irvoSSL;
}
const char *MonitorDir()
{
   return Get().monitorDir.c_str();
}
const char *IrvoPlotFile()
{
   return Get().irvoPlotFile.c_str();
}
const char *SourceFile()
{
   return Get().source.c_str();
}
int ExtractTimeout()
{
   return Get().extractTimeout;
}
int FollowSeconds()
{
   return Get().followSeconds;
}
int MergeThreads()
{
   return Get().mergeThreads;
}
int ExtractConnections()
{
   return Get().extractConnections;
}
ReportOutputs Reports()
{
   return Get().reports;
}

std::string NoHostMessage()
{
   const Store &s = Get();
   const std::string read = s.source.empty()
                               ? "no settings file: neither " + s.candidates[0] + " nor " + s.candidates[1] + " exists"
                               : "settings read from " + s.source;
   return "no database host is configured: " + read +
          ", and the variable QUORVEL_MAIN_HOST (QUORVEL_IRVO_HOST for Irvo) gives none; set Quorvel.Main.Host "
          "(Quorvel.Irvo.Host) in the settings file or that variable";
}

// The path is assigned afresh on each call, so a change of QUORVELPATH shows here without
// Reload(). The warning comes once, until Reload() arms it again.
const char *Path()
{
   Store &s = Get();
   const char *qp = std::getenv("QUORVELPATH");
   if (qp && *qp) {
      s.path = qp;
   } else {
      if (!gPathWarned)
         Warning("QuorvelSettings", "QUORVELPATH is not set; using the current directory");
      gPathWarned = true;
      s.path = ".";
   }
   return s.path.c_str();
}

std::string WorkPath(const std::string &sub)
{
   return std::string(Path()) + "/" + sub;
}

void Reload()
{
   // References and text pointers obtained from the accessors dangle from here on, so callers must
   // fetch them again. The next accessor repeats the file search and the checks, with their
   // warnings.
   gStore.reset();
   gPathWarned = false;
}

} // namespace QuorvelSettings

} // namespace quorvel
