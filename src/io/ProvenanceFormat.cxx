/*
 * Converts a provenance record to JSON, back from JSON, and to a readable listing. All three
 * directions walk the record recursively, because an input of a merge can carry a whole record of
 * its own. The key names in ToJson and AddExtraction must match those in FromJson: a key missing
 * on the reading side is silently left at its default. Errors of type thrown while reading are
 * caught in ProvenanceFromJson, so its callers see only true or false.
 */
#include "ProvenanceFormat.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace quorvel {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kFormat = 1;

// Declared ahead because InputToJson and ToJson call each other.
Json ToJson(const ProvenanceRecord &r);

Json InputToJson(const ProvenanceInput &in)
{
   // A braced list made only of pairs that start with a string becomes a JSON object, not an
   // array.
   Json j = {{"role", in.role}, {"file", in.file}, {"entries", in.entries}};
   // The key is written even without a record, as null, which FromJson reads back as a null
   // pointer.
   j["record"] = in.record ? ToJson(*in.record) : Json(nullptr);
   return j;
}

void AddExtraction(Json &j, const ProvenanceRecord &r)
{
   j["data_type"] = r.dataType;
   j["table_flag"] = r.tableFlag;
   j["table"] = r.table;
   j["host"] = r.host;
   j["port"] = r.port;
   j["database"] = r.database;
   j["query"] = r.query;
   j["fields"] = r.fields;
   j["cut"] = r.cut;
   j["window"] = {{"zone", r.zone},
                  {"start_local", r.startLocal},
                  {"end_local", r.endLocal},
                  {"start_unix", r.startUnix},
                  {"end_unix", r.endUnix}};
   j["rows"] = r.rows;
   j["columns"] = r.columns;
   j["columns_skipped"] = r.columnsSkipped;
   // Starts as an explicit array, so that with no calibration files the key holds [] rather than
   // null.
   Json files = Json::array();
   for (const CalibrationDigest &d : r.calibrationFiles)
      files.push_back({{"file", d.file}, {"sha256", d.sha256}});
   j["calibration"] = {{"directory", r.calibrationDir}, {"files", files}};
}

Json ToJson(const ProvenanceRecord &r)
{
   Json j = {{"format", kFormat},
             {"kind", r.kind},
             {"quorvel_version", r.quorvelVersion},
             {"root_version", r.rootVersion},
             {"ran_at_utc", r.ranAtUtc},
             {"entries", r.entries}};
   // Every kind other than "merge" gets the extraction keys, so a new kind would be stored with
   // them too unless this test and its twin in AddText change.
   if (r.kind != "merge")
      AddExtraction(j, r);
   if (!r.inputs.empty()) {
      Json inputs = Json::array();
      for (const ProvenanceInput &in : r.inputs)
         inputs.push_back(InputToJson(in));
      j["inputs"] = inputs;
   }
   return j;
}

// Copies a value only if the key is there and not null; otherwise out keeps what it had, which is
// how missing keys keep their defaults. A value of the wrong type makes get throw, which ends the
// whole read.
template<typename T>
void Get(const Json &j, const char *key, T &out)
{
   auto it = j.find(key);
   if (it != j.end() && !it->is_null())
      out = it->get<T>();
}

// Appends to the vectors of files and inputs, so it expects a freshly constructed record.
void FromJson(const Json &j, ProvenanceRecord &r)
{
   Get(j, "kind", r.kind);
   Get(j, "quorvel_version", r.quorvelVersion);
   Get(j, "root_version", r.rootVersion);
   Get(j, "ran_at_utc", r.ranAtUtc);
   Get(j, "entries", r.entries);
   Get(j, "data_type", r.dataType);
   Get(j, "table_flag", r.tableFlag);
   Get(j, "table", r.table);
   Get(j, "host", r.host);
   Get(j, "port", r.port);
   Get(j, "database", r.database);
   Get(j, "query", r.query);
   Get(j, "fields", r.fields);
   Get(j, "cut", r.cut);
   Get(j, "rows", r.rows);
   Get(j, "columns", r.columns);
   Get(j, "columns_skipped", r.columnsSkipped);
   // A window that is missing or no object is passed over, leaving empty texts and zero times.
   if (auto w = j.find("window"); w != j.end() && w->is_object()) {
      Get(*w, "zone", r.zone);
      Get(*w, "start_local", r.startLocal);
      Get(*w, "end_local", r.endLocal);
      Get(*w, "start_unix", r.startUnix);
      Get(*w, "end_unix", r.endUnix);
   }
   if (auto c = j.find("calibration"); c != j.end() && c->is_object()) {
      Get(*c, "directory", r.calibrationDir);
      // An entry lacking a key gets an empty text for it, but an entry that is not an object makes
      // value() throw and the read fail.
      if (auto f = c->find("files"); f != c->end() && f->is_array())
         for (const Json &d : *f)
            r.calibrationFiles.push_back({d.value("file", ""), d.value("sha256", "")});
   }
   if (auto in = j.find("inputs"); in != j.end() && in->is_array())
      for (const Json &e : *in) {
         ProvenanceInput input;
         Get(e, "role", input.role);
         Get(e, "file", input.file);
         Get(e, "entries", input.entries);
         // Recurses for the input's own record; null or another type leaves the pointer null.
         if (auto rec = e.find("record"); rec != e.end() && rec->is_object()) {
            auto sub = std::make_shared<ProvenanceRecord>();
            FromJson(*rec, *sub);
            input.record = sub;
         }
         r.inputs.push_back(input);
      }
}

std::string Joined(const std::vector<std::string> &items)
{
   // A space goes before every item once s holds text: "a" and "b" give "a b". An empty list shows
   // as "(none)", so the line never looks cut off.
   std::string s;
   for (const std::string &i : items)
      s += (s.empty() ? "" : " ") + i;
   return s.empty() ? "(none)" : s;
}

void Line(std::ostringstream &out, const std::string &pad, const char *key, const std::string &value)
{
   out << pad << key << ": " << value << "\n";
}

// Declared ahead of its definition; it calls itself for the records of inputs.
void AddText(std::ostringstream &out, const ProvenanceRecord &r, const std::string &pad);

void AddExtractionText(std::ostringstream &out, const ProvenanceRecord &r, const std::string &pad)
{
   Line(out, pad, "data type", std::to_string(r.dataType) + " (table flag " + std::to_string(r.tableFlag) + ")");
   Line(out, pad, "server", r.host + " port " + std::to_string(r.port));
   Line(out, pad, "database", r.database);
   Line(out, pad, "table", r.table);
   Line(out, pad, "query", r.query);
   Line(out, pad, "window",
        r.startLocal + " to " + r.endLocal + " (" + r.zone + "; UNIX " + std::to_string(r.startUnix) + " to " +
           std::to_string(r.endUnix) + ")");
   Line(out, pad, "rows read", std::to_string(r.rows));
   Line(out, pad, "columns read", std::to_string(r.columns.size()) + ": " + Joined(r.columns));
   Line(out, pad, "columns skipped", Joined(r.columnsSkipped));
   Line(out, pad, "calibration", r.calibrationDir + " (" + std::to_string(r.calibrationFiles.size()) + " files)");
   for (const CalibrationDigest &d : r.calibrationFiles)
      out << pad << "  " << d.sha256 << "  " << d.file << "\n";
}

void AddText(std::ostringstream &out, const ProvenanceRecord &r, const std::string &pad)
{
   Line(out, pad, "kind", r.kind);
   if (r.kind != "merge")
      AddExtractionText(out, r, pad);
   Line(out, pad, "entries", std::to_string(r.entries));
   Line(out, pad, "ran at", r.ranAtUtc);
   Line(out, pad, "quorvel", r.quorvelVersion);
   Line(out, pad, "root", r.rootVersion);
   for (const ProvenanceInput &in : r.inputs) {
      // The joined label is a temporary that lives until the call ends, which is enough because
      // Line only streams it.
      Line(out, pad, ("input " + in.role).c_str(), in.file + " (" + std::to_string(in.entries) + " entries)");
      // Each level adds four blanks, so the inputs of a merge that is itself an input stand eight
      // blanks in.
      if (in.record)
         AddText(out, *in.record, pad + "    ");
      else
         out << pad << "    no provenance record\n";
   }
}

} // namespace

std::string ProvenanceToJson(const ProvenanceRecord &r, int indent)
{
   // Texts from the server need not be UTF-8: bad bytes become U+FFFD, never an exception.
   return ToJson(r).dump(indent, ' ', false, Json::error_handler_t::replace);
}

bool ProvenanceFromJson(const std::string &json, ProvenanceRecord *r)
{
   // With exceptions switched off, malformed text yields a discarded value, which the next test
   // turns into false.
   Json j = Json::parse(json, nullptr, false);
   // The "format" key is required so that other JSON objects, such as {}, are not taken for a
   // record full of defaults.
   if (j.is_discarded() || !j.is_object() || !j.contains("format") || !r)
      return false;
   // Filled separately and assigned only at the end, so a read that throws halfway leaves the
   // caller's record unchanged.
   ProvenanceRecord parsed;
   try {
      FromJson(j, parsed);
   } catch (const Json::exception &) {
      return false;
   }
   *r = parsed;
   return true;
}

std::string ProvenanceToText(const ProvenanceRecord &r)
{
   std::ostringstream out;
   AddText(out, r, "");
   return out.str();
}

} // namespace quorvel
