#ifndef QUORVELMYSQLRESULT_H
#define QUORVELMYSQLRESULT_H
// A MySQL/MariaDB query result held client-side, so that GetRowCount() is
// known before the first Next().

#include "TSQLResult.h"

class QuorvelMySQLResult : public TSQLResult {
private:
   void *fResult = nullptr;   //! MYSQL_RES*
   void *fFields = nullptr;   //! MYSQL_FIELD*, owned by the result
   Int_t fFieldCount = 0;

   Bool_t IsValid(Int_t field);

public:
   QuorvelMySQLResult() = default;
   // Takes ownership of a stored MYSQL_RES*.
   explicit QuorvelMySQLResult(void *result);
   ~QuorvelMySQLResult() override;

   void Close(Option_t *option = "") override;
   Int_t GetFieldCount() override;
   const char *GetFieldName(Int_t field) override;
   TSQLRow *Next() override;

   ClassDefOverride(QuorvelMySQLResult, 0) // Stored result of a MySQL/MariaDB query
};

#endif
