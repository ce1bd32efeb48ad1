/*
 * Builds the text shown when the database server cannot be reached. The settings file's path and a
 * port file, read afresh at each call, decide whether it gives the demo's start command or the
 * source of the settings.
 */
#include "ConnectionAdvice.h"

#include "QuorvelSettings.h"

#include "TSystem.h"

#include <fstream>

namespace quorvel {

namespace {

// The folder above `path`'s, if `path` is FOLDER/`dir`/`file` with those
// names; empty otherwise.
std::string Above(const std::string &path, const char *dir, const char *file)
{
   const std::string d = gSystem->GetDirName(path.c_str()).Data();
   if (gSystem->BaseName(path.c_str()) != std::string(file) || gSystem->BaseName(d.c_str()) != std::string(dir))
      return "";
   // For /a/demo/work/quorvel.rc, `d` is /a/demo/work and the result /a/demo.
   return gSystem->GetDirName(d.c_str()).Data();
}

} // namespace

bool IsDemoServer(const std::string &host)
{
   const std::string demo = Above(QuorvelSettings::SourceFile(), "work", "quorvel.rc");
   if (demo.empty())
      return false;
   std::ifstream in(demo + "/mariadb/port");
   std::string port;
   return in >> port && host == "127.0.0.1:" + port;
}

std::string NoConnectionMessage(const std::string &host)
{
   std::string text = "no connection to the database server at " + host;
   if (IsDemoServer(host))
      return text + ": it is the demo's server, and ./quorvel demo --server starts it";
   const std::string file = QuorvelSettings::SourceFile();
   return text + " (" + (file.empty() ? std::string("no settings file was read") : "settings read from " + file) + ")";
}

} // namespace quorvel
