#ifndef QUORVEL_CSVFIELD_H
#define QUORVEL_CSVFIELD_H
// Fields of CSV files (RFC 4180) appended to a line being built: texts quoted
// when they need it, numbers in a form every reader gives back exactly.

#include <string>

namespace quorvel {

// The text as one field: unchanged, or in double quotes with inner quotes
// doubled when it holds a comma, a quote, a CR or LF, or begins or ends with
// a blank (which some readers would trim). The empty text is the empty field.
void AppendCsvText(std::string &line, const char *text);

// The shortest decimal form that reads back to the same double, always with a
// decimal point or an exponent ("1.0", "-100000.0", "1e-300") so that readers
// that guess column types take it for a floating-point number.
void AppendCsvDouble(std::string &line, double value);

void AppendCsvInteger(std::string &line, long long value);
void AppendCsvUnsigned(std::string &line, unsigned long long value);

// The record end. RFC 4180 names CR LF, and every reader takes a lone LF;
// ROOT's CSV source (RDataFrame FromCSV) crashes on some CR LF files.
constexpr const char *kCsvLineEnd = "\n";

} // namespace quorvel

#endif
