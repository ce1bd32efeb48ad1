#ifndef QUORVEL_DIGESTEDFILE_H
#define QUORVEL_DIGESTEDFILE_H
// A file read once for two purposes: its text for a parser (through the
// stream buffer) and its SHA-256 digest, taken of exactly the bytes the
// parser was given and of the rest of the file after them.
//
// Only a regular file (links followed) is opened. A FIFO would block the open
// until some writer came, and a device such as /dev/zero would never end: the
// file then counts as missing and the buffer gives no byte.
//
//    quorvel::DigestedFile f(path);
//    std::istream in(&f);           // fails at once when !f.IsOpen()
//    in >> ...;
//    std::string hex;
//    if (f.Finish(&hex)) ...        // digest of the whole file

#include "Sha256.h"

#include <streambuf>
#include <string>

namespace quorvel {

class DigestedFile : public std::streambuf {
public:
   explicit DigestedFile(const std::string &path);
   ~DigestedFile() override;
   DigestedFile(const DigestedFile &) = delete;
   DigestedFile &operator=(const DigestedFile &) = delete;

   // False for a file that is missing, no regular file or cannot be opened.
   bool IsOpen() const { return fFd >= 0; }
   // Reads what the parser left, then gives the digest of the whole file;
   // false (hex untouched) when the file is not open, a read or the digest
   // failed.
   bool Finish(std::string *hex);

protected:
   int_type underflow() override;

private:
   int fFd = -1;
   bool fFailed = false;
   Sha256 fDigest;
   char fBuffer[1 << 16];
};

} // namespace quorvel

#endif
