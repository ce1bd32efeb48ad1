/*
 * Keeps one row of a prepared statement's values, for parameters and result columns alike. Each
 * column has a MYSQL_BIND for the client library and a Value holding its data, and the bind points
 * into the Value. The Set methods fill parameters. BindColumn prepares result columns, whose rows
 * must pass through CompleteRow after each fetch and before reading, so that long values are whole
 * and terminated. The kind recorded at binding tells the getters which member of the Value is
 * filled and how to convert it.
 */
#include "MySQLValues.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorvel {
namespace {

// Text and binary columns start with a buffer of this size and grow to the
// longest value fetched.
const unsigned long kInitialBytes = 256;

// These types are all fetched widened to 64 bits. DECIMAL and BIT are not among them and so arrive
// as bytes.
bool IsIntegerType(enum_field_types t)
{
   for (enum_field_types i :
        {MYSQL_TYPE_TINY, MYSQL_TYPE_SHORT, MYSQL_TYPE_LONG, MYSQL_TYPE_INT24, MYSQL_TYPE_LONGLONG, MYSQL_TYPE_YEAR})
      if (t == i)
         return true;
   return false;
}

bool IsTimeType(enum_field_types t)
{
   return t == MYSQL_TYPE_DATE || t == MYSQL_TYPE_TIME || t == MYSQL_TYPE_DATETIME || t == MYSQL_TYPE_TIMESTAMP;
}

// The shortest text that reads back as the same number.
template<typename T>
std::string ShortestText(T v, int maxDigits)
{
   char buf[40];
   // With maxDigits 17 this tries 15, 16 and 17 digits: 0.1 already reads back from "0.1", while
   // the sum 0.1 + 0.2 needs all 17, "0.30000000000000004". %g drops trailing zeros, so starting
   // at 15 digits does not lengthen simple numbers.
   for (int digits = maxDigits - 2; digits <= maxDigits; ++digits) {
      snprintf(buf, sizeof(buf), "%.*g", digits, static_cast<double>(v));
      if (static_cast<T>(std::strtod(buf, nullptr)) == v)
         break;
   }
   return buf;
}

// The layout follows the value's own time_type, not the type of its column.
std::string TimeText(const MYSQL_TIME &t, unsigned int decimals)
{
   char buf[64];
   if (t.time_type == MYSQL_TIMESTAMP_DATE) {
      snprintf(buf, sizeof(buf), "%04u-%02u-%02u", t.year, t.month, t.day);
   } else if (t.time_type == MYSQL_TIMESTAMP_TIME) {
      snprintf(buf, sizeof(buf), "%s%02u:%02u:%02u", t.neg ? "-" : "", t.hour, t.minute, t.second);
   } else {
      snprintf(buf, sizeof(buf), "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
   }
   std::string r = buf;
   if (decimals > 0 && decimals <= 6 && t.time_type != MYSQL_TIMESTAMP_DATE) {
      // Six digits are written and then cut, not rounded: a second_part of 120000 with 3 decimals
      // gives ".120000", of which the point and three digits are kept, ".120".
      snprintf(buf, sizeof(buf), ".%06lu", t.second_part);
      r.append(buf, decimals + 1);
   }
   return r;
}

// The server's text protocol writes a FLOAT with six significant digits and
// any zero as "0": the numbers here are those the text gives, so that both
// protocols give the same values.
std::string FloatText(float v)
{
   char buf[32];
   snprintf(buf, sizeof(buf), "%.6g", v == 0 ? 0.0 : static_cast<double>(v));
   return buf;
}

// Going through the text drops the digits that widening a float adds: 0.1f gives 0.1, not
// 0.10000000149, and 16777216 gives 16777200.
double FloatValue(float v)
{
   return std::strtod(FloatText(v).c_str(), nullptr);
}

double DoubleValue(double v)
{
   // Negative zero compares equal to 0, so it comes out as plain zero and never prints as "-0".
   return v == 0 ? 0.0 : v;
}

} // namespace

MySQLValues::MySQLValues(unsigned int n) : fBinds(n), fValues(n)
{
   // The vector value-initializes the binds: every field zero.
   for (unsigned int i = 0; i < n; ++i) {
      fBinds[i].buffer_type = MYSQL_TYPE_NULL;
      // The library writes the null flag, length and truncation flag through these pointers, so
      // fValues must keep its size and place as long as the binds are in use.
      fBinds[i].is_null = &fValues[i].isNull;
      fBinds[i].length = &fValues[i].length;
      fBinds[i].error = &fValues[i].truncated;
   }
}

void MySQLValues::Bind(unsigned int i, Kind kind, enum_field_types type, void *buffer, unsigned long size)
{
   Value &v = fValues[i];
   v.kind = kind;
   v.set = true;
   MYSQL_BIND &b = fBinds[i];
   b.buffer_type = type;
   b.buffer = buffer;
   b.buffer_length = size;
   // For a parameter this is the length sent; for a result column the fetch overwrites it with the
   // length of the value.
   v.length = size;
}

void MySQLValues::SetNull(unsigned int i)
{
   Bind(i, kNone, MYSQL_TYPE_NULL, nullptr, 0);
   fValues[i].isNull = 1;
}

void MySQLValues::SetInteger(unsigned int i, long long v, bool isUnsigned)
{
   fValues[i].integer = v;
   fValues[i].isNull = 0;
   // The bits are stored as signed; this flag alone tells 18446744073709551615 from -1.
   fBinds[i].is_unsigned = isUnsigned;
   Bind(i, kInteger, MYSQL_TYPE_LONGLONG, &fValues[i].integer, sizeof(long long));
}

void MySQLValues::SetDouble(unsigned int i, double v)
{
   fValues[i].real = v;
   fValues[i].isNull = 0;
   Bind(i, kDouble, MYSQL_TYPE_DOUBLE, &fValues[i].real, sizeof(double));
}

void MySQLValues::SetBytes(unsigned int i, const void *data, unsigned long size, bool binary)
{
   Value &v = fValues[i];
   const char *p = static_cast<const char *>(data);
   v.bytes.assign(p, p + size);
   v.bytes.push_back('\0');
   v.isNull = 0;
   // Bound only after the bytes are in place, since filling the vector may move its storage. The
   // added zero is not counted in size.
   Bind(i, kBytes, binary ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING, v.bytes.data(), size);
}

void MySQLValues::SetTime(unsigned int i, const MYSQL_TIME &t, enum_field_types type)
{
   // The bind points to this copy, so the caller's t may go before the statement runs.
   fValues[i].time = t;
   fValues[i].isNull = 0;
   Bind(i, kTime, type, &fValues[i].time, sizeof(MYSQL_TIME));
}

void MySQLValues::BindColumn(unsigned int i, const MYSQL_FIELD &field)
{
   Value &v = fValues[i];
   v.decimals = field.decimals;
   if (IsIntegerType(field.type)) {
      fBinds[i].is_unsigned = (field.flags & UNSIGNED_FLAG) != 0;
      Bind(i, kInteger, MYSQL_TYPE_LONGLONG, &v.integer, sizeof(long long));
   } else if (field.type == MYSQL_TYPE_FLOAT) {
      Bind(i, kFloat, MYSQL_TYPE_FLOAT, &v.single, sizeof(float));
   } else if (field.type == MYSQL_TYPE_DOUBLE) {
      Bind(i, kDouble, MYSQL_TYPE_DOUBLE, &v.real, sizeof(double));
   } else if (IsTimeType(field.type)) {
      Bind(i, kTime, field.type, &v.time, sizeof(MYSQL_TIME));
   } else {
      // Decimals, texts, blobs, bits, enumerations: as the server writes them.
      v.bytes.assign(kInitialBytes + 1, '\0');
      // The length given is one less than the buffer holds: a value of exactly 256 bytes still
      // leaves room for the zero CompleteRow puts behind it.
      Bind(i, kBytes, MYSQL_TYPE_BLOB, v.bytes.data(), kInitialBytes);
   }
}

bool MySQLValues::CompleteRow(MYSQL_STMT *stmt)
{
   // Every column cut short is fetched again before any is bound anew:
   // binding the result drops what the library knows of the current row,
   // and the columns after would read as NULL.
   bool grown = false;
   for (unsigned int i = 0; i < Size(); ++i) {
      Value &v = fValues[i];
      if (v.kind != kBytes || v.isNull)
         continue;
      // A fetch reports the full length even when it stores less: for 1000 bytes in a 256-byte
      // buffer, length is 1000, the buffer grows to 1001 and the column is read again from offset
      // 0.
      if (v.length > fBinds[i].buffer_length) {
         const unsigned long length = v.length;
         v.bytes.assign(length + 1, '\0');
         fBinds[i].buffer = v.bytes.data();
         fBinds[i].buffer_length = length;
         if (mysql_stmt_fetch_column(stmt, &fBinds[i], i, 0) != 0)
            return false;
         v.length = length;
         grown = true;
      }
      // The buffer is reused from row to row: after "abcdef", a fetched "xy" would otherwise still
      // read "xycdef".
      v.bytes[v.length] = '\0';
   }
   for (Value &v : fValues)
      v.truncated = 0;
   // The larger buffers are those for the next rows.
   return !grown || mysql_stmt_bind_result(stmt, fBinds.data()) == 0;
}

ValueKind MySQLValues::GetValueKind(unsigned int i) const
{
   switch (fValues[i].kind) {
      case kInteger:
         return fBinds[i].is_unsigned ? ValueKind::kUnsigned : ValueKind::kSigned;
      case kDouble:
         return ValueKind::kReal;
      case kBytes:
         return ValueKind::kText;
      // Floats, times and nulls set by SetNull end here.
      default:
         return ValueKind::kOther;
   }
}

// Fractions are cut toward zero and text is read up to its first non-digit, so "12.7" gives 12.
// NULL and times give 0.
long long MySQLValues::GetLong64(unsigned int i) const
{
   const Value &v = fValues[i];
   if (v.isNull)
      return 0;
   switch (v.kind) {
      case kInteger:
         return v.integer;
      case kFloat:
         return static_cast<long long>(FloatValue(v.single));
      case kDouble:
         return static_cast<long long>(v.real);
      case kBytes:
         return std::strtoll(v.bytes.data(), nullptr, 10);
      default:
         return 0;
   }
}

unsigned long long MySQLValues::GetULong64(unsigned int i) const
{
   const Value &v = fValues[i];
   if (v.isNull)
      return 0;
   switch (v.kind) {
      case kInteger:
         return static_cast<unsigned long long>(v.integer);
      case kFloat:
         return static_cast<unsigned long long>(FloatValue(v.single));
      case kDouble:
         return static_cast<unsigned long long>(v.real);
      case kBytes:
         return std::strtoull(v.bytes.data(), nullptr, 10);
      default:
         return 0;
   }
}

double MySQLValues::GetDouble(unsigned int i) const
{
   const Value &v = fValues[i];
   if (v.isNull)
      return 0;
   switch (v.kind) {
      case kInteger:
         // Without the cast, an unsigned value above the signed range would come out negative.
         return fBinds[i].is_unsigned ? static_cast<double>(static_cast<unsigned long long>(v.integer))
                                      : static_cast<double>(v.integer);
      case kFloat:
         return FloatValue(v.single);
      case kDouble:
         return DoubleValue(v.real);
      case kBytes:
         return std::strtod(v.bytes.data(), nullptr);
      default:
         return 0;
   }
}

// Does not look at isNull, and gives "" for bytes: GetString deals with both before calling it.
std::string MySQLValues::Text(unsigned int i) const
{
   const Value &v = fValues[i];
   char buf[32];
   switch (v.kind) {
      case kInteger:
         if (fBinds[i].is_unsigned)
            snprintf(buf, sizeof(buf), "%llu", static_cast<unsigned long long>(v.integer));
         else
            snprintf(buf, sizeof(buf), "%lld", v.integer);
         return buf;
      case kFloat:
         return FloatText(v.single);
      case kDouble:
         return ShortestText(DoubleValue(v.real), 17);
      case kTime:
         return TimeText(v.time, v.decimals);
      default:
         return "";
   }
}

// NULL gives nullptr, an empty text "". The result belongs to this object: bytes last until the
// column's buffer is refilled, other kinds until the next GetString or GetBytes of the same
// column.
const char *MySQLValues::GetString(unsigned int i)
{
   Value &v = fValues[i];
   if (v.isNull)
      return nullptr;
   if (v.kind == kBytes)
      return v.bytes.data();
   v.text = Text(i);
   return v.text.c_str();
}

const char *MySQLValues::GetBytes(unsigned int i, unsigned long &size)
{
   // Must come before the size is taken, because it fills v.text for the kinds that are not bytes.
   // Use the size for blobs, which may contain zeros.
   const char *s = GetString(i);
   Value &v = fValues[i];
   size = !s ? 0 : v.kind == kBytes ? v.length : v.text.size();
   return s;
}

bool MySQLValues::GetTime(unsigned int i, MYSQL_TIME &t) const
{
   const Value &v = fValues[i];
   if (v.isNull)
      return false;
   if (v.kind == kTime) {
      t = v.time;
      return true;
   }
   if (v.kind != kBytes)
      return false;
   // From here on t is overwritten even if no pattern matches; the earlier false returns leave it
   // untouched.
   t = {};
   unsigned int y, mo, d, h = 0, mi = 0, s = 0;
   int n = std::sscanf(v.bytes.data(), "%u-%u-%u %u:%u:%u", &y, &mo, &d, &h, &mi, &s);
   // Three fields are a date alone, six a date with time. "2024-01-15 10:20" gives five and is
   // refused, as the pattern below stops at its first dash.
   if (n == 3 || n == 6) {
      t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
      t.time_type = n == 3 ? MYSQL_TIMESTAMP_DATE : MYSQL_TIMESTAMP_DATETIME;
      return true;
   }
   if (std::sscanf(v.bytes.data(), "%u:%u:%u", &h, &mi, &s) == 3) {
      t.hour = h, t.minute = mi, t.second = s;
      t.time_type = MYSQL_TIMESTAMP_TIME;
      return true;
   }
   return false;
}

} // namespace quorvel
