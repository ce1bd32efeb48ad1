/*
 * Has the caller's writer fill a work file and moves that onto the target only after writing,
 * flushing and closing have succeeded; "-" goes straight to standard output. WriteReplacing sets
 * up the replacement, WriteWork fills or discards the work file, and Commit comes last.
 */
#include "ReplacingWrite.h"

#include "FileReplacement.h"

#include <cerrno>
#include <cstring>

namespace quorvel {

namespace {

// Runs writer on the work file of target: "" when all was written, else why
// not (the work file then removed).
std::string WriteWork(FileReplacement &target, const std::function<bool(std::FILE *)> &writer)
{
   std::FILE *out = std::fopen(target.WorkPath().c_str(), "w");
   if (!out)
      return WriteErrorText(errno);
   errno = 0;
   bool ok = writer(out) && std::fflush(out) == 0 && !std::ferror(out);
   // Kept before fclose, which may change errno.
   int err = errno;
   // Closes even after a failure, and counts a failed close as a failed write, since buffered data
   // may be lost there.
   ok = std::fclose(out) == 0 && ok;
   if (target.ReachedSizeLimit())
      err = EFBIG;
   if (ok && err != EFBIG)
      return "";
   target.Discard(true);
   return err ? WriteErrorText(err) : "read or write error";
}

} // namespace

bool WriteReplacing(const std::string &path, const char *where, const std::function<bool(std::FILE *)> &writer,
                    std::string *error)
{
   auto fail = [error](const std::string &why) {
      if (error)
         *error = why;
      return false;
   };
   if (path == "-")
      return (writer(stdout) && std::fflush(stdout) == 0) || fail("write error on standard output");
   FileReplacement target(path, where);
   if (!target.Ok())
      return fail("cannot replace " + path);
   const std::string why = WriteWork(target, writer);
   if (!why.empty())
      return fail(why);
   return target.Commit() || fail("cannot move the work file onto " + path);
}

} // namespace quorvel
