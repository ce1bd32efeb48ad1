/*
 * Looks up the database, table and table flag of a data type by searching one constant table, so
 * the returned pointers stay valid for the whole run.
 */
#include "ExtractionPresets.h"

namespace quorvel {

namespace {

const ExtractionPreset kPresets[] = {
   {0, "cosmics", "data_tbl_onl_7_1", 0},
   {1, "conditions_pilo_2004", "data_tbl_onl_396_1", 1},
   {2, "cosmics", "data_tbl_onl_4_1", 2},
   {3, "conditions_pilo_2004", "data_tbl_onl_2584_1", 3},
   {4, "IrvoAlignv2_pilo_2004", "data_tbl_onl_6_1", 4},
   {5, "cosmics", nullptr, -1},
   {6, "cosmics", nullptr, -1},
   {7, "cosmics", nullptr, -1},
   {8, "cosmics", nullptr, -1},
};

} // namespace

const ExtractionPreset *PresetOf(int dataType)
{
   for (const ExtractionPreset &p : kPresets)
      if (p.dataType == dataType)
         return &p;
   return nullptr;
}

const ExtractionPreset *FindPreset(int dataType)
{
   // Type 5 has a row but no table: PresetOf(5) finds it, this returns null.
   const ExtractionPreset *p = PresetOf(dataType);
   return p && p->table ? p : nullptr;
}

} // namespace quorvel
