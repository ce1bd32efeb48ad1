#ifndef QUORVEL_SHA256_H
#define QUORVEL_SHA256_H
// SHA-256 digests of byte strings and files, as lower-case hex: the
// fingerprints of the calibration files in a tree's provenance record. The
// digest is OpenSSL's (libcrypto, which the MariaDB client loads anyway).

#include <cstddef>
#include <memory>
#include <string>

struct evp_md_ctx_st; // OpenSSL's EVP_MD_CTX, kept out of the interpreter's headers

namespace quorvel {

// A digest taken in pieces, so that a file is hashed in one pass with a
// fixed buffer.
class Sha256 {
public:
   Sha256();
   ~Sha256();
   Sha256(const Sha256 &) = delete;
   Sha256 &operator=(const Sha256 &) = delete;

   void Add(const void *data, std::size_t n);
   // The digest of everything added, or "" when libcrypto refused a step
   // (no SHA-256 in its providers); the object is used up.
   std::string Finish();

private:
   struct FreeContext {
      void operator()(evp_md_ctx_st *ctx) const;
   };
   std::unique_ptr<evp_md_ctx_st, FreeContext> fContext; // owned
   bool fFailed = false;
};

// Digest of the bytes ("" as Finish).
std::string Sha256Hex(const std::string &bytes);

// Digest of the file's content into *hex; false (hex untouched) when the file
// is no regular file (links followed), cannot be opened or read to its end,
// or the digest failed.
bool Sha256File(const std::string &path, std::string *hex);

} // namespace quorvel

#endif
