/*
 * Passes a path through unchanged unless it holds '#' or '?'; otherwise makes a temporary
 * directory with a symbolic link to the path, and Release takes both away again.
 */
#include "RootFileName.h"

#include "TError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace quorvel {

namespace {

// A relative link target would be resolved from the link's own directory, so it is made absolute
// here; empty when the working directory cannot be read.
std::string AbsolutePath(const std::string &path)
{
   if (!path.empty() && path[0] == '/')
      return path;
   char cwd[PATH_MAX];
   if (!getcwd(cwd, sizeof cwd))
      return "";
   return std::string(cwd) + "/" + path;
}

std::string TempDirectory()
{
   const char *tmp = std::getenv("TMPDIR");
   return tmp && *tmp ? tmp : "/tmp";
}

} // namespace

bool RootFileName::NeedsLink(const std::string &path)
{
   return path.find_first_of("#?") != std::string::npos;
}

RootFileName::RootFileName(const std::string &path)
{
   if (!NeedsLink(path)) {
      fName = path;
      return;
   }
   const std::string target = AbsolutePath(path);
   std::string dir = TempDirectory() + "/quorvel-name-XXXXXX";
   if (target.empty() || !mkdtemp(&dir[0])) {
      Error("RootFileName", "cannot open %s under its own name: %s", path.c_str(), std::strerror(errno));
      return;
   }
   // Set before symlink is tried, so that Release can remove the directory if that fails.
   fLinkDir = dir;
   const std::string link = dir + "/file.root";
   if (symlink(target.c_str(), link.c_str()) != 0) {
      Error("RootFileName", "cannot open %s under its own name: %s", path.c_str(), std::strerror(errno));
      Release();
      return;
   }
   fName = link;
}

RootFileName::~RootFileName()
{
   Release();
}

void RootFileName::Release()
{
   // Empty when no link was made or it is already gone: a second call does nothing.
   if (fLinkDir.empty())
      return;
   unlink((fLinkDir + "/file.root").c_str());
   rmdir(fLinkDir.c_str());
   fLinkDir.clear();
}

} // namespace quorvel
