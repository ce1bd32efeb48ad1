#ifndef QUORVEL_MYSQLVALUES_H
#define QUORVEL_MYSQLVALUES_H
// The values a prepared statement sends (its parameters) or receives (the
// columns of a result row), bound to MariaDB Connector/C's MYSQL_BIND.
//
// Each value keeps the form it travels in over the binary protocol: 64-bit
// integers, floats and doubles, MYSQL_TIME for dates and times, bytes for
// everything else. The getters convert on demand, as TSQLStatement's getters
// promise: a number read as text is formatted, a text read as a number is
// parsed. A number reads as the value its text in the server's text protocol
// has (a FLOAT to six significant digits, a negative zero as zero), so that
// both protocols give the same values.

#include "ValueKind.h"

#include <mysql.h>

#include <string>
#include <vector>

namespace quorvel {

class MySQLValues {
public:
   explicit MySQLValues(unsigned int n);
   MySQLValues(const MySQLValues &) = delete;
   MySQLValues &operator=(const MySQLValues &) = delete;

   unsigned int Size() const { return static_cast<unsigned int>(fBinds.size()); }
   // The array to hand to mysql_stmt_bind_param or mysql_stmt_bind_result;
   // valid as long as this object, whatever is set later.
   MYSQL_BIND *Binds() { return fBinds.data(); }
   bool IsSet(unsigned int i) const { return fValues[i].set; }

   // Parameters.
   void SetNull(unsigned int i);
   void SetInteger(unsigned int i, long long v, bool isUnsigned);
   void SetDouble(unsigned int i, double v);
   void SetBytes(unsigned int i, const void *data, unsigned long size, bool binary);
   void SetTime(unsigned int i, const MYSQL_TIME &t, enum_field_types type);

   // Result columns: binds column i for the type the server reports.
   void BindColumn(unsigned int i, const MYSQL_FIELD &field);
   // After each mysql_stmt_fetch: fetches in full the columns that did not
   // fit their buffers and ends the texts. Returns false if that fails.
   bool CompleteRow(MYSQL_STMT *stmt);

   bool IsNull(unsigned int i) const { return fValues[i].isNull; }
   // How column i travels, as bound for the type the server reports.
   ValueKind GetValueKind(unsigned int i) const;
   // The numbers of a value; 0 for NULL, never what an earlier row held.
   long long GetLong64(unsigned int i) const;
   unsigned long long GetULong64(unsigned int i) const;
   double GetDouble(unsigned int i) const;
   // Text of the value, the bytes of a text or binary column as they are.
   // Valid until the next fetch or the next call for the same column.
   const char *GetString(unsigned int i);
   // The bytes of a text or binary column, or the text of any other value.
   const char *GetBytes(unsigned int i, unsigned long &size);
   // Date and time parts; false for a value that is none and a text that
   // does not read as one.
   bool GetTime(unsigned int i, MYSQL_TIME &t) const;

private:
   enum Kind { kNone, kInteger, kFloat, kDouble, kTime, kBytes };
   struct Value {
      Kind kind = kNone;
      bool set = false;
      long long integer = 0;
      float single = 0;
      double real = 0;
      MYSQL_TIME time = {};
      std::vector<char> bytes;
      std::string text; // formatted text of a number or time
      unsigned long length = 0;
      my_bool isNull = 1;
      my_bool truncated = 0;
      unsigned int decimals = 0; // digits of a time's fraction of seconds
   };
   std::vector<MYSQL_BIND> fBinds;
   std::vector<Value> fValues;

   void Bind(unsigned int i, Kind kind, enum_field_types type, void *buffer, unsigned long size);
   std::string Text(unsigned int i) const;
};

} // namespace quorvel

#endif
