/*
 * Looks up a merged field by name with a linear search, and picks by a field's kind which of its
 * value slots is meant.
 */
#include "MergedField.h"

#include "TError.h"

#include <cstring>

namespace quorvel {

MergedField &Named(std::vector<MergedField> &fields, const char *name)
{
   // The bound is the constant, so fields must hold at least kMergedFields elements.
   for (int f = 0; f < kMergedFields; ++f)
      if (strcmp(fields[f].name, name) == 0)
         return fields[f];
   R__ASSERT(!"a field of the merged layout");
   return fields[0];
}

size_t SlotSize(const MergedField &fd)
{
   switch (fd.kind) {
      case kULong64:
         return sizeof fd.l;
      case kInt:
         return sizeof fd.i;
      case kDouble:
         return sizeof fd.d;
      default:
         // The whole array's 50 bytes, not the text's length.
         return sizeof fd.c;
   }
}

void *SlotAddress(MergedField &fd)
{
   switch (fd.kind) {
      case kULong64:
         return &fd.l;
      case kInt:
         return &fd.i;
      case kDouble:
         return &fd.d;
      default:
         return fd.c;
   }
}

} // namespace quorvel
