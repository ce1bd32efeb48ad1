#ifndef QUORVEL_VALUEKIND_H
#define QUORVEL_VALUEKIND_H
// How a value of a result row travels from the server: for code that
// converts values itself and must know when it holds the server's own text
// and when a number whose text the server would have written.

namespace quorvel {

enum class ValueKind {
   kText,     // the server's own text (text protocol; texts and decimals of the binary one)
   kSigned,   // a 64-bit signed integer
   kUnsigned, // a 64-bit unsigned integer
   kReal,     // a double
   kOther     // anything else (FLOAT, dates and times, unknown plug-ins)
};

} // namespace quorvel

#endif
