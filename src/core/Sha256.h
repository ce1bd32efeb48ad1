#ifndef QUORVEL_SHA256_H
#define QUORVEL_SHA256_H
// SHA-256 digests (FIPS 180-4) of byte strings and files, as lower-case hex:
// the fingerprints of the calibration files in a tree's provenance record.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvel {

// A digest taken in pieces: blocks of 64 bytes are compressed as they fill,
// so a file is hashed in one pass with a fixed buffer.
class Sha256 {
public:
   void Add(const void *data, std::size_t n);
   // The digest of everything added; the object is used up.
   std::string Finish();

private:
   void Compress();

   std::uint32_t fH[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
   unsigned char fBlock[64] = {};
   std::size_t fFill = 0;
   std::uint64_t fLength = 0;
};

// Digest of the bytes.
std::string Sha256Hex(const std::string &bytes);

// Digest of the file's content into *hex; false (hex untouched) when the file
// is no regular file (links followed), cannot be opened or read to its end.
bool Sha256File(const std::string &path, std::string *hex);

} // namespace quorvel

#endif
