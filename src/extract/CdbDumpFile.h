#ifndef QUORVEL_CDBDUMPFILE_H
#define QUORVEL_CDBDUMPFILE_H
// The text dump of the raw rows of an extraction ("tree_temporary.dat").
//
// Opening empties the dump at once (a refused or failed extraction leaves it
// empty, never with the rows of an earlier one); the rows go to a work file
// beside it, which replaces the dump only when the extraction is whole. A
// killed extraction therefore leaves an empty dump, never a partial one, and
// two sessions writing the dump in one directory do not mix their lines.
//
// One line per row: a blank, then each value followed by a blank. A value is
// written as the database delivered it, except that the bytes that would
// break the line structure are escaped as in C: backslash "\\", line feed
// "\n", carriage return "\r", tab "\t", any other control byte "\xHH". SQL
// NULL is written as "NULL", as the database's client shows it.

#include "FileReplacement.h"

#include <cstdio>
#include <memory>
#include <string>

namespace quorvel {

// Appends text to line with the escapes above.
void AppendDumpValue(std::string &line, const char *text);

class CdbDumpFile {
public:
   // where: the function named in messages.
   CdbDumpFile(const std::string &path, const char *where);
   ~CdbDumpFile();

   bool IsOpen() const { return fFile != nullptr; }
   void AddRow(const char *const *texts, int ncols);
   // Moves the rows into place; false (with a message) if they could not be
   // written whole, the dump then stays empty.
   bool Commit();

private:
   std::string fPath;
   const char *fWhere;
   std::unique_ptr<FileReplacement> fRows;
   FILE *fFile = nullptr;
   std::string fLine;
};

} // namespace quorvel

#endif
