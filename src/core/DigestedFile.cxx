/*
 * Feeds a regular file to a stream parser in blocks of up to 64 KiB and hashes each block as it is
 * read. The constructor opens the descriptor, underflow() reads and hashes, and Finish() drains
 * the remainder through that same underflow(). A read error stays in fFailed, ends the text early
 * and denies the digest.
 */
#include "DigestedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

bool IsRegular(const struct stat &st)
{
   return S_ISREG(st.st_mode);
}

} // namespace

DigestedFile::DigestedFile(const std::string &path)
{
   struct stat st;
   if (stat(path.c_str(), &st) != 0 || !IsRegular(st))
      return;
   // The name may have become a FIFO since the check: opened without waiting
   // for a writer, what was opened is checked again.
   const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
   if (fd < 0)
      return;
   if (fstat(fd, &st) != 0 || !IsRegular(st)) {
      close(fd);
      return;
   }
   fFd = fd;
}

DigestedFile::~DigestedFile()
{
   if (fFd >= 0)
      close(fFd);
}

DigestedFile::int_type DigestedFile::underflow()
{
   if (gptr() < egptr())
      return traits_type::to_int_type(*gptr());
   if (fFd < 0 || fFailed)
      return traits_type::eof();
   ssize_t n;
   do
      n = read(fFd, fBuffer, sizeof fBuffer);
   while (n < 0 && errno == EINTR);
   if (n <= 0) {
      fFailed = n < 0;
      return traits_type::eof();
   }
   fDigest.Add(fBuffer, static_cast<std::size_t>(n));
   setg(fBuffer, fBuffer, fBuffer + n);
   return traits_type::to_int_type(*gptr());
}

bool DigestedFile::Finish(std::string *hex)
{
   if (fFd < 0)
      return false;
   // underflow() reads nothing while unread bytes remain, so each pass marks the buffer as used
   // up. Those bytes were hashed when they were read.
   while (underflow() != traits_type::eof())
      setg(fBuffer, egptr(), egptr());
   if (fFailed)
      return false;
   const std::string digest = fDigest.Finish();
   if (digest.empty())
      return false;
   if (hex)
      *hex = digest;
   return true;
}

} // namespace quorvel
