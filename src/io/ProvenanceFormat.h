#ifndef QUORVEL_PROVENANCEFORMAT_H
#define QUORVEL_PROVENANCEFORMAT_H
// The provenance record as JSON (its stored form, see Provenance.h) and as
// text for people.

#include "Provenance.h"

#include <string>

namespace quorvel {

// indent < 0: one line (the stored form); otherwise pretty-printed.
std::string ProvenanceToJson(const ProvenanceRecord &r, int indent = -1);

// Reads a record written by ProvenanceToJson; false when the text is not one.
// Keys it does not know are ignored, missing keys keep their defaults.
bool ProvenanceFromJson(const std::string &json, ProvenanceRecord *r);

// A readable listing, one "key: value" line per item, inputs of a merge
// indented below it.
std::string ProvenanceToText(const ProvenanceRecord &r);

} // namespace quorvel

#endif
