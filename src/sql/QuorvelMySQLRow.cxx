/*
 * Gives access to one row's values and byte lengths through pointers borrowed from the result,
 * with both getters passing their index through the bounds check shared with the result class.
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

bool quorvel::FieldInBounds(const TObject &owner, const char *what, bool open, Int_t field, Int_t count)
{
   if (!open) {
      owner.Error("IsValid", "%s closed", what);
      return false;
   }
   // With a count of 3, indexes 0 to 2 pass while -1 and 3 are refused.
   if (field < 0 || field >= count) {
      owner.Error("IsValid", "field index %d out of bounds (%s has %d fields)", field, what, count);
      return false;
   }
   return true;
}

Bool_t QuorvelMySQLRow::IsValid(Int_t field) const
{
   // The value pointer doubles as the open flag, so Close() makes later getters fail here.
   return quorvel::FieldInBounds(*this, "row", fFields != nullptr, field, fFieldCount);
}

const char *QuorvelMySQLRow::GetField(Int_t field)
{
   if (!IsValid(field))
      return nullptr;
   return fFields[field]; // nullptr for SQL NULL
}

ULong_t QuorvelMySQLRow::GetFieldLength(Int_t field)
{
   // A 0 can also mean an empty value or SQL NULL; GetField() tells those two apart.
   if (!IsValid(field) || !fLengths)
      return 0;
   return fLengths[field];
}
