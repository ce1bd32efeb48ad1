/*
 * Redirects descriptor 1 to a temporary file while a callback runs, then restores it and returns
 * the file's content.
 */
#include "StdoutCapture.h"

#include <cstdio>
#include <unistd.h>

namespace quorvel {

namespace {

std::string ReadAll(FILE *f)
{
   std::string text;
   std::rewind(f);
   char buffer[4096];
   size_t n = 0;
   while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      text.append(buffer, n);
   return text;
}

} // namespace

bool CaptureStdout(const std::function<void()> &print, std::string *text)
{
   FILE *kept = std::tmpfile();
   if (!kept)
      return false;
   // Text still buffered from before would otherwise be flushed into the temporary file.
   std::fflush(stdout);
   const int saved = dup(STDOUT_FILENO);
   if (saved < 0 || dup2(fileno(kept), STDOUT_FILENO) < 0) {
      if (saved >= 0)
         close(saved);
      std::fclose(kept);
      return false;
   }
   print();
   // Has to precede the restoring dup2, or the callback's buffered output would reach the real
   // output.
   std::fflush(stdout);
   dup2(saved, STDOUT_FILENO);
   close(saved);
   *text = ReadAll(kept);
   std::fclose(kept);
   return true;
}

void ShowCaptured(const std::string &text)
{
   std::fwrite(text.data(), 1, text.size(), stdout);
   std::fflush(stdout);
}

} // namespace quorvel
