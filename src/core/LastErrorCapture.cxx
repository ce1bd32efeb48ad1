#include "LastErrorCapture.h"

#include "TError.h"

namespace quorvel {

namespace {

// Static, not in the object: an interrupt's jump back to the prompt skips
// the destructor, and the handler must then not refer to a dead frame.
ErrorHandlerFunc_t gPrevious = nullptr;
int gDepth = 0;
std::string gFirstError, gLastError, gLastWarning;

void Record(int level, Bool_t abort, const char *location, const char *msg)
{
   std::string text = msg ? msg : "";
   if (level >= kError) {
      if (gFirstError.empty())
         gFirstError = text;
      gLastError = text;
   } else if (level >= kWarning) {
      gLastWarning = text;
   }
   if (gPrevious)
      gPrevious(level, abort, location, msg);
   else
      DefaultErrorHandler(level, abort, location, msg);
}

} // namespace

LastErrorCapture::LastErrorCapture()
{
   if (gDepth++ == 0) {
      gFirstError.clear();
      gLastError.clear();
      gLastWarning.clear();
      gPrevious = SetErrorHandler(Record);
   }
}

LastErrorCapture::~LastErrorCapture()
{
   if (--gDepth == 0)
      SetErrorHandler(gPrevious);
}

std::string LastErrorCapture::Reason() const
{
   return gFirstError.empty() ? gLastWarning : gFirstError;
}

std::string LastErrorCapture::FirstError() const
{
   return gFirstError;
}

std::string LastErrorCapture::CauseAndOutcome() const
{
   return gLastError == gFirstError ? Reason() : gFirstError + "; " + gLastError;
}

} // namespace quorvel
