#include "QuorvelSettings.h"

#include "TEnv.h"
#include "TError.h"
#include "TSystem.h"

#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Store {
   QuorvelSettings::Credentials main{}, irvo{};
   bool mainSSL = false, irvoSSL = false;
   std::string path, monitorDir, irvoPlotFile, source;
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
   if (!v && env)
      v = env->GetValue(key, (const char *)nullptr);
   std::string value = v ? v : def;
   if (v && value.size() > QuorvelSettings::kMaxValueLength) {
      Error("QuorvelSettings", "the value of %s (or %s) is longer than %zu characters and is ignored", key, var,
            QuorvelSettings::kMaxValueLength);
      return "";
   }
   return value;
}

void Fill(char *dst, const std::string &src)
{
   std::strncpy(dst, src.c_str(), QuorvelSettings::kMaxValueLength);
   dst[QuorvelSettings::kMaxValueLength] = '\0';
}

void ReadCredentials(TEnv *env, const char *set, QuorvelSettings::Credentials &c)
{
   static const struct { const char *field; std::size_t offset; } kFields[] = {
      {"Host", offsetof(QuorvelSettings::Credentials, host)},
      {"User", offsetof(QuorvelSettings::Credentials, user)},
      {"Password", offsetof(QuorvelSettings::Credentials, password)},
   };
   for (const auto &f : kFields) {
      std::string key = std::string("Quorvel.") + set + "." + f.field;
      std::string var = "QUORVEL_" + std::string(set) + "_" + f.field;
      for (auto &ch : var)
         ch = std::toupper(static_cast<unsigned char>(ch));
      Fill(reinterpret_cast<char *>(&c) + f.offset, Lookup(env, key.c_str(), var.c_str(), ""));
   }
}

bool Flag(TEnv *env, const char *key, const char *var)
{
   std::string v = Lookup(env, key, var, "0");
   return v == "1" || v == "yes" || v == "true" || v == "on" || v == "YES" || v == "TRUE" || v == "ON";
}

// A settings file holding a password must not be readable by others.
void CheckPermissions(const std::string &file, const Store &s)
{
   struct stat st;
   if (stat(file.c_str(), &st) != 0)
      return;
   bool hasPassword = std::strlen(s.main.password) || std::strlen(s.irvo.password);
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
   std::string base = qp && *qp ? qp : ".";

   std::string candidates[2] = {base + "/quorvel.rc", std::string(gSystem->HomeDirectory()) + "/.quorvelrc"};
   std::unique_ptr<TEnv> env;
   for (const auto &c : candidates) {
      if (!gSystem->AccessPathName(c.c_str(), kReadPermission)) {
         env.reset(new TEnv());
         env->ReadFile(c.c_str(), kEnvUser);
         s.source = c;
         break;
      }
   }
   ReadCredentials(env.get(), "Main", s.main);
   ReadCredentials(env.get(), "Irvo", s.irvo);
   s.mainSSL = Flag(env.get(), "Quorvel.Main.SSL", "QUORVEL_MAIN_SSL");
   s.irvoSSL = Flag(env.get(), "Quorvel.Irvo.SSL", "QUORVEL_IRVO_SSL");
   s.monitorDir = Lookup(env.get(), "Quorvel.MonitorDir", "QUORVEL_MONITOR_DIR", base + "/monitor");
   s.irvoPlotFile = Lookup(env.get(), "Quorvel.IrvoPlotFile", "QUORVEL_IRVO_PLOT_FILE", base + "/plots/irvo_macro1.ps");
   if (!s.source.empty())
      CheckPermissions(s.source, s);
   return s;
}

} // namespace

namespace QuorvelSettings {

const Credentials &Main() { return Get().main; }
const Credentials &Irvo() { return Get().irvo; }
bool MainSSL() { return Get().mainSSL; }
bool IrvoSSL() { return Get().irvoSSL; }
const char *MonitorDir() { return Get().monitorDir.c_str(); }
const char *IrvoPlotFile() { return Get().irvoPlotFile.c_str(); }
const char *SourceFile() { return Get().source.c_str(); }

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
   gStore.reset();
   gPathWarned = false;
}

} // namespace QuorvelSettings
