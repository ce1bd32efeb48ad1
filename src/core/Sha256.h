#ifndef QUORVEL_SHA256_H
#define QUORVEL_SHA256_H
// SHA-256 digests (FIPS 180-4) of byte strings and files, as lower-case hex:
// the fingerprints of the calibration files in a tree's provenance record.

#include <string>

namespace quorvel {

// Digest of the bytes.
std::string Sha256Hex(const std::string &bytes);

// Digest of the file's content into *hex; false (hex untouched) when the file
// cannot be opened or read to its end.
bool Sha256File(const std::string &path, std::string *hex);

} // namespace quorvel

#endif
