/*
 * Hashes bytes through one libcrypto context that the constructor starts, Add feeds and Finish
 * closes; a refusal at either of the first two stays in fFailed until Finish turns it into an
 * empty string.
 */
#include "Sha256.h"

#include "DigestedFile.h"

#include <openssl/evp.h>

namespace quorvel {

void Sha256::FreeContext::operator()(evp_md_ctx_st *ctx) const
{
   EVP_MD_CTX_free(ctx);
}

Sha256::Sha256() : fContext(EVP_MD_CTX_new())
{
   fFailed = !fContext || EVP_DigestInit_ex(fContext.get(), EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256() = default;

void Sha256::Add(const void *data, std::size_t n)
{
   if (!fFailed && n > 0)
      fFailed = EVP_DigestUpdate(fContext.get(), data, n) != 1;
}

std::string Sha256::Finish()
{
   unsigned char digest[EVP_MAX_MD_SIZE];
   unsigned int length = 0;
   if (fFailed || EVP_DigestFinal_ex(fContext.get(), digest, &length) != 1) {
      fFailed = true;
      return "";
   }
   // Makes a later Add do nothing and a second Finish return "", so the finalised context is not
   // used again.
   fFailed = true; // used up
   static const char kDigits[] = "0123456789abcdef";
   std::string hex;
   hex.reserve(2 * length);
   for (unsigned int i = 0; i < length; ++i) {
      // High half first, so the byte 0x3a becomes "3a".
      hex += kDigits[digest[i] >> 4];
      hex += kDigits[digest[i] & 0xf];
   }
   return hex;
}

std::string Sha256Hex(const std::string &bytes)
{
   Sha256 s;
   s.Add(bytes.data(), bytes.size());
   return s.Finish();
}

bool Sha256File(const std::string &path, std::string *hex)
{
   DigestedFile f(path);
   std::string digest;
   if (!f.IsOpen() || !f.Finish(&digest))
      return false;
   if (hex)
      *hex = digest;
   return true;
}

} // namespace quorvel
