/*
 * Builds ROOT's description of a table from two prepared queries on information_schema. The first
 * gives one row per column, which ColumnOf turns into a TSQLColumnInfo with the help of the type
 * table; the second adds the table's comment, engine and times. Without any column row there is no
 * result, while a failure of the second query only leaves the defaults in place.
 */
#include "MySQLTableInfo.h"

#include "TList.h"
#include "TSQLColumnInfo.h"
#include "TSQLServer.h"
#include "TSQLStatement.h"
#include "TSQLTableInfo.h"
#include "TString.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <utility>

namespace quorvel {
namespace {

// What the server's data type names mean in ROOT's terms: the type code and
// the size in bytes of a value (0: the column's byte length).
struct TypeInfo {
   const char *name;
   Int_t code;
   Int_t size;
   bool numeric;
};

const TypeInfo kTypes[] = {
   {"tinyint", TSQLServer::kSQL_INTEGER, 1, true},     {"smallint", TSQLServer::kSQL_INTEGER, 2, true},
   {"mediumint", TSQLServer::kSQL_INTEGER, 3, true},   {"int", TSQLServer::kSQL_INTEGER, 4, true},
   {"bigint", TSQLServer::kSQL_INTEGER, 8, true},      {"year", TSQLServer::kSQL_INTEGER, 1, false},
   {"float", TSQLServer::kSQL_FLOAT, 4, true},         {"double", TSQLServer::kSQL_DOUBLE, 8, true},
   {"decimal", TSQLServer::kSQL_NUMERIC, 0, true},     {"char", TSQLServer::kSQL_CHAR, 0, false},
   {"varchar", TSQLServer::kSQL_VARCHAR, 0, false},    {"tinytext", TSQLServer::kSQL_VARCHAR, 0, false},
   {"text", TSQLServer::kSQL_VARCHAR, 0, false},       {"mediumtext", TSQLServer::kSQL_VARCHAR, 0, false},
   {"longtext", TSQLServer::kSQL_VARCHAR, 0, false},   {"enum", TSQLServer::kSQL_CHAR, 0, false},
   {"set", TSQLServer::kSQL_CHAR, 0, false},           {"binary", TSQLServer::kSQL_BINARY, 0, false},
   {"varbinary", TSQLServer::kSQL_BINARY, 0, false},   {"tinyblob", TSQLServer::kSQL_BINARY, 0, false},
   {"blob", TSQLServer::kSQL_BINARY, 0, false},        {"mediumblob", TSQLServer::kSQL_BINARY, 0, false},
   {"longblob", TSQLServer::kSQL_BINARY, 0, false},    {"bit", TSQLServer::kSQL_BINARY, 0, false},
   {"date", TSQLServer::kSQL_TIMESTAMP, 3, false},     {"time", TSQLServer::kSQL_TIMESTAMP, 3, false},
   {"datetime", TSQLServer::kSQL_TIMESTAMP, 8, false}, {"timestamp", TSQLServer::kSQL_TIMESTAMP, 4, false},
};

// Ignores case and returns nullptr for a type that is not in the table, which ColumnOf then
// reports as kSQL_NONE.
const TypeInfo *FindType(const TString &name)
{
   for (const TypeInfo &t : kTypes)
      if (name.EqualTo(t.name, TString::kIgnoreCase))
         return &t;
   return nullptr;
}

// ROOT's column info holds Int_t sizes, while a longtext column reports a length of 4294967295;
// that becomes 2147483647 here instead of wrapping to a negative number.
Int_t Clamped(Long64_t v)
{
   return v > INT_MAX ? INT_MAX : static_cast<Int_t>(v);
}

// Reads the current row by position, so the indices 0 to 7 must follow the order of the SELECT
// list in ReadTableInfo. A length, size or scale of -1 means that it is not known.
TSQLColumnInfo *ColumnOf(TSQLStatement &st)
{
   TString name = st.GetString(0), type = st.GetString(1), declared = st.GetString(2);
   const bool nullable = TString(st.GetString(3)) == "YES";
   const TypeInfo *t = FindType(type);
   Int_t length = st.IsNull(4) ? -1 : Clamped(st.GetLong64(4));
   Int_t octets = st.IsNull(5) ? -1 : Clamped(st.GetLong64(5));
   Int_t scale = st.IsNull(7) ? -1 : Clamped(st.GetLong64(7));
   // Declared widths, "(11)" of int(11) or "(10,2)" of double(10,2).
   int width = 0, decimals = 0;
   Ssiz_t open = declared.Index("(");
   // char, enum and set share the code kSQL_CHAR and are left out: the parentheses of an enum or
   // set hold its values, not a width.
   if (t && t->code != TSQLServer::kSQL_CHAR && open != kNPOS) {
      // n counts the numbers read: "(11)" gives 1 and "(10,2)" gives 2. Both only fill in what the
      // server's own columns left NULL.
      int n = std::sscanf(declared.Data() + open, "(%d,%d)", &width, &decimals);
      // The "(3)" of datetime(3) is the digits of the fraction of seconds.
      if (t->code == TSQLServer::kSQL_TIMESTAMP)
         std::swap(decimals, width), n = n >= 1 ? 2 : n;
      // For datetime(3) the swap has left width at 0 and decimals at 3, so the length stays
      // unknown and the scale becomes 3.
      if (n >= 1 && length < 0 && width > 0)
         length = width;
      if (n == 2 && scale < 0)
         scale = decimals;
   }
   TString typeName = type;
   typeName.ToUpper();
   if (!t)
      return new TSQLColumnInfo(name, typeName, nullable, TSQLServer::kSQL_NONE, octets, length, scale, -1);
   if (t->code == TSQLServer::kSQL_NUMERIC && length < 0 && !st.IsNull(6))
      length = Clamped(st.GetLong64(6));
   Int_t size = t->size ? t->size : octets;
   // A bit column is sized from its declared width, rounded up to whole bytes: bit(8) takes (8 +
   // 7) / 8 = 1 byte and bit(9) takes 2. The length must therefore be settled before this step.
   if (std::string(t->name) == "bit")
      size = (length + 7) / 8;
   // 1 is signed, 0 unsigned and -1 a type for which a sign has no meaning.
   Int_t sign = t->numeric ? (declared.Contains("unsigned") ? 0 : 1) : -1;
   return new TSQLColumnInfo(name, typeName, nullable, t->code, size, length, scale, sign);
}

} // namespace

TSQLTableInfo *ReadTableInfo(TSQLServer &server, const char *table)
{
   std::unique_ptr<TSQLStatement> columns(
      server.Statement("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH,"
                       " CHARACTER_OCTET_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE FROM information_schema.COLUMNS"
                       " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"));
   if (!columns || !columns->SetString(0, table) || !columns->Process() || !columns->StoreResult())
      return nullptr;
   auto *list = new TList;
   // The list owns its columns, so deleting it also frees the column objects.
   list->SetOwner();
   while (columns->NextResultRow())
      list->Add(ColumnOf(*columns));
   // The first statement is closed before the second is prepared on the same connection.
   columns.reset();
   if (list->IsEmpty()) {
      delete list;
      return nullptr;
   }

   TString comment = "SQL table", engine, created, updated;
   std::unique_ptr<TSQLStatement> status(
      server.Statement("SELECT TABLE_COMMENT, ENGINE, CREATE_TIME, UPDATE_TIME FROM information_schema.TABLES"
                       " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?"));
   // These details are optional: when any step fails, the table is still described, with "SQL
   // table" as its comment and the other fields empty.
   if (status && status->SetString(0, table) && status->Process() && status->StoreResult() && status->NextResultRow()) {
      TString *fields[] = {&comment, &engine, &created, &updated};
      // The order of fields must match the SELECT list. NULL is tested before the text is
      // dereferenced, and an empty text keeps the default too.
      for (int i = 0; i < 4; ++i)
         if (!status->IsNull(i) && *status->GetString(i))
            *fields[i] = status->GetString(i);
   }
   return new TSQLTableInfo(table, list, comment, engine, created, updated);
}

} // namespace quorvel
