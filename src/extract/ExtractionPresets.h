#ifndef QUORVEL_EXTRACTIONPRESETS_H
#define QUORVEL_EXTRACTIONPRESETS_H
// The database, table and table flag of the data types that have a table,
// as the panel's presets give them, for the tools that extract without it.

namespace quorvel {

struct ExtractionPreset {
   int dataType;
   const char *database, *table;
   int tableFlag;
};

// The preset of a data type (0 to 4), or null.
const ExtractionPreset *FindPreset(int dataType);

} // namespace quorvel

#endif
