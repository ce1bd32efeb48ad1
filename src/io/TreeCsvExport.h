#ifndef QUORVEL_TREECSVEXPORT_H
#define QUORVEL_TREECSVEXPORT_H
// CSV export of a tree (RFC 4180), beside the plain text export, for tools
// that read CSV (pandas.read_csv, ROOT's RDataFrame FromCSV, spreadsheets).
//
// Format:
// - The first record names the columns; then one record per entry, in entry
//   order. Records end with LF (see kCsvLineEnd); fields are separated by
//   commas.
// - One column per leaf, in the tree's leaf order, named after its branch
//   (branch.leaf when a branch holds several leaves). A leaf of fixed array
//   length n > 1 gives n columns name_0 ... name_{n-1}; a leaf of variable
//   length is left out, with a warning.
// - Texts (Char_t string leaves) up to their NUL, quoted by RFC 4180 when
//   they need it; the empty text (the missing-value mark of the extraction)
//   is the empty field.
// - Integers in decimal; doubles in the shortest form that reads back to the
//   same value, always with a '.' or an exponent, so that type guessing
//   readers take the column for floating point; a float as the double it
//   converts to; Bool_t as true/false.
// - Times: a column of UNIX seconds (stime, tsec and the merged tree's
//   Tstime) is followed by a column <name>_iso with the same instant as ISO
//   8601 in the process's zone ("2004-07-01T00:01:00+02:00"); empty for a
//   value of 0 or less (missing marks, never a reading).
//
// What readers make of it: pandas reads every field back exactly with
// float_precision="round_trip" (its default parser may miss a double by its
// last bit) and keep_default_na=False (which keeps empty texts as "").
// - The merged tree's unset mark in its 64-bit unsigned leaves (Tsince_t and
//   Ttill_t before the first temperature match; stored as 2^64 - 9999) is
//   written as the -9999 it stands for, as in every other leaf of that tree.
//
// RDataFrame's CSV source reads integers as Long64_t: a column with other
// unsigned 64-bit values above 2^63 must be given type 'T' in
// RCsvDS::ROptions::fColumnTypes. It shows
// an empty field of a text column as "nan" and does not read a line break
// inside a quoted text; extracted trees hold no such texts.
//
//    quorvel::TreeCsvExport csv(tree);
//    long n = csv.WriteFile("tree.csv", &why);   // -1: why says what failed

#include <cstdio>
#include <string>
#include <vector>

class TLeaf;
class TTree;

namespace quorvel {

class TreeCsvExport {
public:
   // Reads the tree's leaf list; the tree must outlive this object.
   explicit TreeCsvExport(TTree *tree);

   // The column names of the header record, in order.
   const std::vector<std::string> &Header() const { return fHeader; }

   // Writes the header and one record per entry (one pass over the entries).
   // Returns the number of entries written, or -1 on a read or write error.
   long Write(std::FILE *out);

   // Writes the CSV to `path` through a work file that replaces the target
   // only when complete; "-" is standard output. Returns the number of
   // entries, or -1 with the reason in *error (if given).
   long WriteFile(const std::string &path, std::string *error = nullptr);

   // True for the names of branches that hold UNIX seconds.
   static bool IsTimeBranch(const char *name);

   enum class EKind { kText, kSigned, kUnsigned, kUnsigned64, kFloat, kDouble, kBool };

   struct Column {
      TLeaf *leaf;
      EKind kind;
      int index;  // array element
      bool iso;   // followed by its ISO 8601 column
      bool unset; // kUnsigned64 of the merged tree: its unset mark is written signed
   };

private:
   void AddLeaf(TLeaf *leaf);
   void AppendRecord(std::string &line) const;

   TTree *fTree;
   bool fMerged; // the tree has the merged tree's layout
   std::vector<Column> fColumns;
   std::vector<std::string> fHeader;
};

} // namespace quorvel

#endif
