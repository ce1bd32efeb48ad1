/*
 * Gives access by column index to one fetched row through pointers borrowed from the result, so
 * closing a row frees nothing and only makes later reads fail.
 */
#include "QuorvelMySQLRow.h"

ClassImp(QuorvelMySQLRow);

QuorvelMySQLRow::QuorvelMySQLRow(char **fields, unsigned long *lengths, Int_t nfields)
   : fFields(fields), fLengths(lengths), fFieldCount(nfields)
{}

QuorvelMySQLRow::~QuorvelMySQLRow()
{
   Close();
}

void QuorvelMySQLRow::Close(Option_t *)
{
   // The values live in the stored result, which frees them.
   fFields = nullptr;
   fLengths = nullptr;
   fFieldCount = 0;
}

Bool_t QuorvelMySQLRow::IsValid(Int_t field) const
{
   // Tested before the range because Close() also zeroes the count, and a closed row would
   // otherwise be reported as a bad index.
   if (!fFields) {
      Error("IsValid", "row closed");
      return kFALSE;
   }
   if (field < 0 || field >= fFieldCount) {
      Error("IsValid", "field index %d out of bounds (row has %d fields)", field, fFieldCount);
      return kFALSE;
   }
   return kTRUE;
}

const char *QuorvelMySQLRow::GetField(Int_t field)
{
   if (!IsValid(field))
      return nullptr;
   return fFields[field]; // nullptr for SQL NULL
}

ULong_t QuorvelMySQLRow::GetFieldLength(Int_t field)
{
   if (!IsValid(field) || !fLengths)
      return 0;
   // 0 for SQL NULL as for an empty string; GetField() tells them apart.
   return fLengths[field];
}
