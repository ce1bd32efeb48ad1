#ifndef QUORVELMYSQLROW_H
#define QUORVELMYSQLROW_H
// One row of a MySQL/MariaDB result. The row's data belong to the result it
// came from: no row may be used after its result is closed, and a row of a
// streamed result changes at the result's next Next() (the client library
// reuses the buffer for each row that arrives). Only a stored result's rows
// stay as they were until it is closed.

#include "TSQLRow.h"

class QuorvelMySQLRow final : public TSQLRow {
private:
   char **fFields = nullptr;          //! column values, nullptr for SQL NULL
   unsigned long *fLengths = nullptr; //! byte lengths of the values
   Int_t fFieldCount = 0;

   Bool_t IsValid(Int_t field) const;

public:
   QuorvelMySQLRow() = default;
   QuorvelMySQLRow(char **fields, unsigned long *lengths, Int_t nfields);
   ~QuorvelMySQLRow() override;

   void Close(Option_t *option = "") override;
   ULong_t GetFieldLength(Int_t field) override;
   // The value in the result's buffer (see above); nullptr for SQL NULL.
   const char *GetField(Int_t field) override;

   ClassDefOverride(QuorvelMySQLRow, 0) // One row of a MySQL/MariaDB query result
};

namespace quorvel {
// Whether field is a column of the open result or row `owner` (`what` names
// it in the message) of count fields; if not, says why as owner's IsValid error.
bool FieldInBounds(const TObject &owner, const char *what, bool open, Int_t field, Int_t count);
} // namespace quorvel

#endif
