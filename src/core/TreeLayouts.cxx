/*
 * Describes the columns of the extracted and merged trees in static tables, and gives them out as
 * pointer-and-count views that copy nothing. Lookup, the check of an existing tree and the listing
 * of fields walk such a view in table order, which is also the order in which branches are made. A
 * layout without fields has null pointers and zero counts, so those walks end at once.
 */
#include "TreeLayouts.h"

#include "ErrorLevelGuard.h"

#include "TError.h"
#include "TTree.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

namespace {

// In each entry of these tables the code and the kind must agree, "l" with kULong64, "I" with
// kInt, "D" with kDouble and "C50" with kString: the code goes into the branch descriptor, while
// MakeBranch decides by the kind.
const LeafSpec kAlignment[] = {
   {"since_t", "l", kULong64}, {"till_t", "l", kULong64}, {"name", "C50", kString}, {"chanid", "I", kInt},
   {"seqnr", "I", kInt},       {"glob_err", "I", kInt},   {"anal_err", "I", kInt},  {"stime", "I", kInt},
   {"ctime", "C50", kString},  {"x", "D", kDouble},       {"y", "D", kDouble},      {"scale", "D", kDouble},
   {"rotZ", "D", kDouble},     {"x_err", "D", kDouble},   {"y_err", "D", kDouble},  {"scale_err", "D", kDouble},
   {"rotZ_err", "D", kDouble},
};
// Kept apart from the 17 fields above, so FindLeaf, LayoutFields and MissingLayoutLeaf do not see
// them. MakeBranches numbers them on from the fields: chapos is index 17 and bolnr 18.
const LeafSpec kAlignmentDerived[] = {{"chapos", "I", kInt}, {"bolnr", "I", kInt}};

const LeafSpec kEndcap[] = {
   {"since_t", "l", kULong64}, {"till_t", "l", kULong64}, {"devID", "I", kInt}, {"devno", "I", kInt},
   {"devtyp", "I", kInt},      {"valid", "I", kInt},      {"run", "I", kInt},   {"cycle", "I", kInt},
   {"exposure", "I", kInt},    {"tsec", "I", kInt},       {"x", "D", kDouble},  {"y", "D", kDouble},
   {"mag", "D", kDouble},      {"rot", "D", kDouble},     {"err", "I", kInt},   {"date", "C50", kString},
};

// Five leaves come before T00, so Tnn is at index 5 + nn: T07 is at 12.
const LeafSpec kTemperature[] = {
   {"since_t", "l", kULong64}, {"till_t", "l", kULong64}, {"chamber", "C50", kString}, {"seqnr", "I", kInt},
   {"stime", "I", kInt},       {"T00", "D", kDouble},     {"T01", "D", kDouble},       {"T02", "D", kDouble},
   {"T03", "D", kDouble},      {"T04", "D", kDouble},     {"T05", "D", kDouble},       {"T06", "D", kDouble},
   {"T07", "D", kDouble},      {"T08", "D", kDouble},     {"T09", "D", kDouble},       {"T10", "D", kDouble},
   {"T11", "D", kDouble},      {"T12", "D", kDouble},     {"T13", "D", kDouble},       {"T14", "D", kDouble},
   {"T15", "D", kDouble},      {"T16", "D", kDouble},     {"T17", "D", kDouble},       {"T18", "D", kDouble},
   {"T19", "D", kDouble},      {"T20", "D", kDouble},     {"T21", "D", kDouble},       {"T22", "D", kDouble},
   {"T23", "D", kDouble},      {"T24", "D", kDouble},     {"T25", "D", kDouble},       {"T26", "D", kDouble},
   {"T27", "D", kDouble},      {"T28", "D", kDouble},     {"T29", "D", kDouble},
};

const LeafSpec kField[] = {
   {"since_t", "l", kULong64}, {"till_t", "l", kULong64}, {"chamber", "C50", kString}, {"sensor", "I", kInt},
   {"seqnr", "I", kInt},       {"stime", "I", kInt},      {"H1", "I", kInt},           {"H2", "I", kInt},
   {"H3", "I", kInt},          {"Tb", "D", kDouble},
};

// One table for two flags: ExtractionLayout returns it for both 4 and 5.
const LeafSpec kIrvo[] = {
   {"since_t", "l", kULong64}, {"till_t", "l", kULong64}, {"corrid", "C50", kString}, {"Typ", "C50", kString},
   {"Jff", "I", kInt},         {"Jzz", "I", kInt},        {"Job", "I", kInt},         {"s", "D", kDouble},
   {"z", "D", kDouble},        {"t", "D", kDouble},       {"ts", "D", kDouble},       {"tz", "D", kDouble},
   {"tt", "D", kDouble},       {"torw", "D", kDouble},    {"sagro", "D", kDouble},    {"saghv", "D", kDouble},
   {"dwro", "D", kDouble},     {"dwhv", "D", kDouble},    {"saglbv", "D", kDouble},   {"saglbh", "D", kDouble},
   {"dwac", "D", kDouble},     {"Temp", "D", kDouble},    {"cycle", "I", kInt},
};

// The first 19 entries repeat kAlignment and then kAlignmentDerived in the same order. The
// temperature part starts at index 42, after 23 more leaves; its interval, seqnr and stime names
// carry a leading T because the plain names are already taken by the alignment part, and a lookup
// by name would stop at those. Of the temperature columns only T00 to T17 are here, T00 at index
// 47.
const LeafSpec kMerged[] = {
   {"since_t", "l", kULong64},  {"till_t", "l", kULong64}, {"name", "C50", kString},    {"chanid", "I", kInt},
   {"seqnr", "I", kInt},        {"glob_err", "I", kInt},   {"anal_err", "I", kInt},     {"stime", "I", kInt},
   {"ctime", "C50", kString},   {"x", "D", kDouble},       {"y", "D", kDouble},         {"scale", "D", kDouble},
   {"rotZ", "D", kDouble},      {"x_err", "D", kDouble},   {"y_err", "D", kDouble},     {"scale_err", "D", kDouble},
   {"rotZ_err", "D", kDouble},  {"chapos", "I", kInt},     {"bolnr", "I", kInt},        {"expx", "D", kDouble},
   {"sagy", "D", kDouble},      {"sagz", "D", kDouble},    {"rotxHV", "D", kDouble},    {"rotxRO", "D", kDouble},
   {"rotyHV", "D", kDouble},    {"rotyRO", "D", kDouble},  {"texpHV", "D", kDouble},    {"texpRO", "D", kDouble},
   {"sagHV", "D", kDouble},     {"sagLS", "D", kDouble},   {"sagRO", "D", kDouble},     {"chis", "D", kDouble},
   {"torqrotz", "D", kDouble},  {"sagmsk", "D", kDouble},  {"sagccd", "D", kDouble},    {"saglen", "D", kDouble},
   {"chasag", "D", kDouble},    {"chasagz", "D", kDouble}, {"temmsk", "D", kDouble},    {"temccd", "D", kDouble},
   {"roxlen", "D", kDouble},    {"torqy", "D", kDouble},   {"Tsince_t", "l", kULong64}, {"Ttill_t", "l", kULong64},
   {"chamber", "C50", kString}, {"Tseqnr", "I", kInt},     {"Tstime", "I", kInt},       {"T00", "D", kDouble},
   {"T01", "D", kDouble},       {"T02", "D", kDouble},     {"T03", "D", kDouble},       {"T04", "D", kDouble},
   {"T05", "D", kDouble},       {"T06", "D", kDouble},     {"T07", "D", kDouble},       {"T08", "D", kDouble},
   {"T09", "D", kDouble},       {"T10", "D", kDouble},     {"T11", "D", kDouble},       {"T12", "D", kDouble},
   {"T13", "D", kDouble},       {"T14", "D", kDouble},     {"T15", "D", kDouble},       {"T16", "D", kDouble},
   {"T17", "D", kDouble},
};

// Takes the array by reference so that its length is deduced; a plain pointer would not compile.
// An entry added to a table is therefore counted without further change.
template<std::size_t N>
constexpr int Count(const LeafSpec (&)[N])
{
   return static_cast<int>(N);
}

} // namespace

TreeLayout ExtractionLayout(int itable)
{
   switch (itable) {
      case 0:
         return {kAlignment, Count(kAlignment), kAlignmentDerived, Count(kAlignmentDerived)};
      case 1:
         return {kEndcap, Count(kEndcap), nullptr, 0};
      case 2:
         return {kTemperature, Count(kTemperature), nullptr, 0};
      case 3:
         return {kField, Count(kField), nullptr, 0};
      case 4:
      case 5:
         return {kIrvo, Count(kIrvo), nullptr, 0};
      default:
         // FindLeaf gives null for this layout and HasLayoutLeaves gives false.
         return {nullptr, 0, nullptr, 0};
   }
}

TreeLayout MergedLayout()
{
   // chapos and bolnr are ordinary fields here, not derived ones, so FindLeaf and the check of a
   // tree include them.
   return {kMerged, Count(kMerged), nullptr, 0};
}

std::vector<LeafSpec> LayoutFields(const TreeLayout &layout)
{
   // The list is a copy, but the name and code pointers in it still point to the static strings.
   // An empty layout gives an empty list.
   return std::vector<LeafSpec>(layout.fields, layout.fields + layout.nfields);
}

const LeafSpec *FindLeaf(const TreeLayout &layout, const char *name)
{
   if (!name)
      return nullptr;
   // The comparison is of whole names and minds case: "x" does not match "x_err", nor "temp" the
   // "Temp" of kIrvo.
   for (int i = 0; i < layout.nfields; ++i)
      if (std::strcmp(layout.fields[i].name, name) == 0)
         return &layout.fields[i];
   return nullptr;
}

std::string LeafDescriptor(const LeafSpec &leaf)
{
   // For example "name/C50" or "since_t/l".
   return std::string(leaf.name) + "/" + leaf.code;
}

const char *MissingLayoutLeaf(TTree &tree, const TreeLayout &layout)
{
   // Only the presence of a leaf by name is tested, not its type, so a tree with the right names
   // but other types passes.
   for (int i = 0; i < layout.nfields; ++i)
      if (!tree.GetLeaf(layout.fields[i].name))
         return layout.fields[i].name;
   return nullptr;
}

bool HasLayoutLeaves(TTree &tree, const TreeLayout &layout)
{
   // Without the count test an empty layout would match every tree, as the walk finds nothing
   // missing.
   return layout.nfields > 0 && !MissingLayoutLeaf(tree, layout);
}

void MakeBranch(TTree &tree, const char *name, void *address, const LeafSpec &leaf)
{
   const std::string descriptor = LeafDescriptor(leaf);
   // The address is handed to ROOT as it is, so the buffer must stay alive, and fit the leaf's
   // type, for as long as the tree fills from it.
   if (leaf.kind != kString) {
      tree.Branch(name, address, descriptor.c_str(), 32000);
      return;
   }
   // Declared after the early return, so the raised level covers text branches only; warnings
   // about number branches still show.
   ErrorLevelGuard quiet(kError);
   tree.Branch(name, address, descriptor.c_str(), 32000);
}

} // namespace quorvel
