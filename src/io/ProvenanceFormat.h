#ifndef QUORVEL_PROVENANCEFORMAT_H
#define QUORVEL_PROVENANCEFORMAT_H
// The provenance record as JSON (its stored form, see Provenance.h) and as
// text for people.

#include "Provenance.h"

#include <string>

namespace quorvel {

// indent < 0: one line (the stored form); otherwise pretty-printed.
std::string ProvenanceToJson(const ProvenanceRecord &r, int indent = -1);

// Merges of merges: a record's inputs nest at most this deep.
constexpr int kMaxProvenanceDepth = 64;

// Reads a record written by ProvenanceToJson; false, with the first problem
// found in *problem, when the text is not one: not JSON, nested deeper than a
// record can be, a value of the wrong type or out of its range ("port: 1e+300
// is out of range (0 to 65535)"). Keys it does not know are ignored, missing
// keys keep their defaults. Stored records come from files of anyone: it
// never recurses deeper than the limit nor converts a number that does not fit.
bool ProvenanceFromJson(const std::string &json, ProvenanceRecord *r, std::string *problem = nullptr);

// A readable listing, one "key: value" line per item, inputs of a merge
// indented below it. Every text of the record in it is TerminalText.
std::string ProvenanceToText(const ProvenanceRecord &r);

} // namespace quorvel

#endif
