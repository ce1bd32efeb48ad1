#include "MacroRun.h"

#include <cstdint>

namespace quorvel {

namespace {

// The frame of the run under way, or null.
const void *gRunFrame = nullptr;

bool Deeper(const void *frame, const void *than)
{
   return reinterpret_cast<std::uintptr_t>(frame) < reinterpret_cast<std::uintptr_t>(than);
}

} // namespace

// The frame addresses are the machine's own, not those of locals: under the
// address sanitizer locals may live elsewhere.
__attribute__((noinline)) MacroRun::MacroRun() : fOuterFrame(gRunFrame)
{
   gRunFrame = __builtin_frame_address(0);
}

MacroRun::~MacroRun()
{
   gRunFrame = fOuterFrame;
}

__attribute__((noinline)) bool MacroRun::Busy()
{
   if (!gRunFrame)
      return false;
   if (Deeper(__builtin_frame_address(0), gRunFrame))
      return true;
   gRunFrame = nullptr;
   return false;
}

} // namespace quorvel
