/*
 * Writes rows as escaped text lines in two stages: the constructor commits an empty file to the
 * path, then opens a second replacement whose work file takes the rows. AddRow builds each line in
 * one reused buffer, and Commit closes the stream before moving the work file into place. Without
 * an open stream, AddRow does nothing and Commit returns false.
 */
#include "CdbDumpFile.h"

#include "TError.h"

#include <cerrno>
#include <cstring>

namespace quorvel {

namespace {

// Replaces path by an empty file; false (with a message) if that fails.
bool EmptyFile(const std::string &path, const char *where)
{
   FileReplacement empty(path, where);
   if (!empty.Ok())
      return false;
   FILE *f = std::fopen(empty.WorkPath().c_str(), "w");
   if (!f) {
      Error(where, "cannot write the dump file %s: %s", path.c_str(), std::strerror(errno));
      return false;
   }
   std::fclose(f);
   return empty.Commit();
}

} // namespace

void AppendDumpValue(std::string &line, const char *text)
{
   if (!text) {
      line += "NULL";
      return;
   }
   for (const char *p = text; *p; ++p) {
      // Where char is signed, byte 0xC3 would be -61, pass the test below 0x20 and be escaped as a
      // control byte.
      const unsigned char c = static_cast<unsigned char>(*p);
      switch (c) {
         case '\\':
            line += "\\\\";
            break;
         case '\n':
            line += "\\n";
            break;
         case '\r':
            line += "\\r";
            break;
         case '\t':
            line += "\\t";
            break;
         default:
            if (c < 0x20 || c == 0x7f) {
               char hex[8];
               snprintf(hex, sizeof hex, "\\x%02X", c);
               line += hex;
            } else {
               line += static_cast<char>(c);
            }
      }
   }
}

CdbDumpFile::CdbDumpFile(const std::string &path, const char *where) : fPath(path), fWhere(where)
{
   fLine.reserve(1024);
   if (!EmptyFile(path, where))
      return;
   fRows.reset(new FileReplacement(path, where));
   if (!fRows->Ok())
      return;
   fFile = std::fopen(fRows->WorkPath().c_str(), "w");
   if (!fFile)
      Error(where, "cannot write the dump file %s: %s", path.c_str(), std::strerror(errno));
}

CdbDumpFile::~CdbDumpFile()
{
   // Still open only when Commit was not reached; closed here before fRows is destroyed.
   if (fFile)
      std::fclose(fFile);
}

void CdbDumpFile::AddRow(const char *const *texts, int ncols)
{
   if (!fFile)
      return;
   fLine.assign(1, ' ');
   for (int c = 0; c < ncols; ++c) {
      AppendDumpValue(fLine, texts[c]);
      fLine += ' ';
   }
   fLine += '\n';
   // A failed write sets the stream's sticky error flag, which Commit tests.
   std::fwrite(fLine.data(), 1, fLine.size(), fFile);
}

bool CdbDumpFile::Commit()
{
   if (!fFile)
      return false;
   FILE *f = fFile;
   // Cleared first, so the destructor cannot close the stream twice.
   fFile = nullptr;
   // A full disk shows only here: a dump cut short must not pass for whole.
   const bool bad = std::ferror(f) != 0;
   // Closed even after a write error, and only once ferror has been read.
   const bool closeFailed = std::fclose(f) != 0;
   if (bad || closeFailed) {
      const int err = fRows->ReachedSizeLimit() ? EFBIG : errno;
      Error(fWhere, "writing the dump file %s failed: %s", fPath.c_str(), WriteErrorText(err));
      fRows->Discard(true);
      return false;
   }
   return fRows->Commit();
}

} // namespace quorvel
