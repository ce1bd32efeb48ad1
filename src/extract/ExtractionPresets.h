#ifndef QUORVEL_EXTRACTIONPRESETS_H
#define QUORVEL_EXTRACTIONPRESETS_H
// The database, table and table flag of each data type of the panel's radio
// buttons: the panel sets its fields from them, and the tools that extract
// without a panel take the data types that have a table.

namespace quorvel {

struct ExtractionPreset {
   int dataType;
   const char *database;
   const char *table; // nullptr: the type has no table, the panel's stays
   int tableFlag;     // -1 with no table
};

// The preset of a data type (0 to 8), or null. Static, never freed.
const ExtractionPreset *PresetOf(int dataType);

// The preset of a data type that has a table (0 to 4), or null. Static,
// never freed.
const ExtractionPreset *FindPreset(int dataType);

} // namespace quorvel

#endif
