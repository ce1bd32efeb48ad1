/*
 * Converts a ProvenanceRecord to JSON, back again, and to an indented listing. Writing and listing
 * recurse, since an input of a merge can carry a whole record of its own. Reading first measures
 * the nesting of the raw text, then parses it, then copies the known keys into a fresh record. A
 * value that does not fit is thrown as Damage with its path and ends as *problem, and the caller's
 * record is assigned only after everything was read.
 */
#include "ProvenanceFormat.h"

#include "TerminalText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <utility>

namespace quorvel {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kFormat = 1;

constexpr long long kMaxPort = 65535;

// Each merge nests three levels (inputs, an input, its record); below its top
// level a record holds at most three (calibration, files, a file).
constexpr int kMaxNesting = 3 * kMaxProvenanceDepth + 4;

// Declared ahead because ToJson and InputToJson call each other, one level of merge at a time.
Json ToJson(const ProvenanceRecord &r);

Json InputToJson(const ProvenanceInput &in)
{
   Json j = {{"role", in.role}, {"file", in.file}, {"entries", in.entries}};
   // A missing record is written as an explicit null. Find treats null like an absent key, so it
   // comes back as a null pointer.
   j["record"] = in.record ? ToJson(*in.record) : Json(nullptr);
   return j;
}

// Called for every kind but "merge", so a record of an unknown kind keeps these keys too.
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
   // Made an array from the start: with no files the key then holds [] and not null.
   Json files = Json::array();
   for (const CalibrationDigest &d : r.calibrationFiles)
      files.push_back({{"file", d.file}, {"sha256", d.sha256}});
   j["calibration"] = {{"directory", r.calibrationDir}, {"files", files}};
}

Json ToJson(const ProvenanceRecord &r)
{
   // The ordered JSON type keeps keys in the order they are added, so the stored text follows this
   // list.
   Json j = {{"format", kFormat},
             {"kind", r.kind},
             {"quorvel_version", r.quorvelVersion},
             {"root_version", r.rootVersion},
             {"ran_at_utc", r.ranAtUtc},
             {"entries", r.entries}};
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

// The first fault of a stored record, named with where it lies
// ("inputs[0].record.port: ...").
struct Damage {
   std::string what;
};

// Unwinds from any depth of the reading; ProvenanceFromJson catches the Damage and hands on its
// text.
[[noreturn]] void Fail(const std::string &at, const std::string &what)
{
   throw Damage{at + ": " + what};
}

// The value under `key`, or null when it is absent or null: the default stays.
const Json *Find(const Json &j, const char *key)
{
   auto it = j.find(key);
   return it != j.end() && !it->is_null() ? &*it : nullptr;
}

std::string Expected(const char *what, const Json &v)
{
   return std::string(what) + " expected, found " + v.type_name();
}

// The Read overloads each check the JSON type before converting. Get picks one by the type of the
// field it fills.
void Read(const Json &v, const std::string &at, std::string &out)
{
   if (!v.is_string())
      Fail(at, Expected("text", v));
   out = v.get<std::string>();
}

// Integers are taken only when they fit: a conversion that wraps or is
// undefined would show another number than the file holds.
template<typename T>
void ReadInteger(const Json &v, const std::string &at, T &out, long long lo = std::numeric_limits<T>::min(),
                 long long hi = std::numeric_limits<T>::max())
{
   const std::string range = " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
   // Must come before is_number_integer, which is true for unsigned values as well. Only hi is
   // compared: the lower bounds used here are 0 or negative, so an unsigned value cannot lie below
   // them.
   if (v.is_number_unsigned()) {
      if (v.get<unsigned long long>() > static_cast<unsigned long long>(hi))
         Fail(at, v.dump() + range);
      out = static_cast<T>(v.get<unsigned long long>());
   } else if (v.is_number_integer()) {
      const long long n = v.get<long long>();
      if (n < lo || n > hi)
         Fail(at, v.dump() + range);
      out = static_cast<T>(n);
   } else if (v.is_number_float()) {
      const double d = v.get<double>();
      // The upper test is against hi + 1 because the largest long long has no exact double: it
      // rounds up to 2^63, and adding 1 changes nothing, so 2^63 itself is refused. For a port the
      // limit is 65536; 65535.5 gets past this test and fails the next one.
      if (!std::isfinite(d) || d < static_cast<double>(lo) || d >= static_cast<double>(hi) + 1.0)
         Fail(at, v.dump() + range);
      // A float with a whole value is accepted: 3307.0 is read as 3307, while 3307.5 is refused.
      if (d != std::trunc(d))
         Fail(at, v.dump() + " is not an integer");
      out = static_cast<T>(d);
   } else
      Fail(at, Expected("an integer", v));
}

void Read(const Json &v, const std::string &at, int &out)
{
   ReadInteger(v, at, out);
}

void Read(const Json &v, const std::string &at, long long &out)
{
   ReadInteger(v, at, out);
}

void Read(const Json &v, const std::string &at, std::vector<std::string> &out)
{
   if (!v.is_array())
      Fail(at, Expected("an array", v));
   // Sized first so that each text is read straight into its place; a fault in the third one is
   // reported at "columns[2]".
   out.assign(v.size(), "");
   for (std::size_t i = 0; i < v.size(); ++i)
      Read(v[i], at + "[" + std::to_string(i) + "]", out[i]);
}

// Builds the path shown in a fault: "inputs[0].record" and "port" give "inputs[0].record.port". At
// the top level the path is empty and no leading dot is added.
std::string Key(const std::string &at, const char *key)
{
   return at.empty() ? key : at + "." + key;
}

// Leaves out untouched when the key is absent or null, so the defaults of ProvenanceRecord
// survive.
template<typename T>
void Get(const Json &j, const std::string &at, const char *key, T &out)
{
   if (const Json *v = Find(j, key))
      Read(*v, Key(at, key), out);
}

// The object under `key`, or null when there is none.
const Json *Object(const Json &j, const std::string &at, const char *key)
{
   const Json *v = Find(j, key);
   if (v && !v->is_object())
      Fail(Key(at, key), Expected("an object", *v));
   return v;
}

// The objects of the array under `key`, each with where it lies.
std::vector<std::pair<const Json *, std::string>> Objects(const Json &j, const std::string &at, const char *key)
{
   // The pointers lead into j, so the result may be used only while j lives and is unchanged.
   std::vector<std::pair<const Json *, std::string>> out;
   const Json *v = Find(j, key);
   if (!v)
      return out;
   if (!v->is_array())
      Fail(Key(at, key), Expected("an array", *v));
   for (std::size_t i = 0; i < v->size(); ++i) {
      const std::string where = Key(at, key) + "[" + std::to_string(i) + "]";
      if (!(*v)[i].is_object())
         Fail(where, Expected("an object", (*v)[i]));
      out.emplace_back(&(*v)[i], where);
   }
   return out;
}

void FromJson(const Json &j, const std::string &at, int depth, ProvenanceRecord &r);

ProvenanceInput InputFromJson(const Json &e, const std::string &at, int depth)
{
   ProvenanceInput input;
   Get(e, at, "role", input.role);
   Get(e, at, "file", input.file);
   Get(e, at, "entries", input.entries);
   if (const Json *rec = Object(e, at, "record")) {
      // The outermost record has depth 0, so one at depth 64 may not hold a further record. The
      // count of brackets does not catch this alone: a record at depth 65 opens at level 3 * 65 +
      // 1 = 196, which is still within kMaxNesting.
      if (depth >= kMaxProvenanceDepth)
         throw Damage{"merges nested more than " + std::to_string(kMaxProvenanceDepth) + " deep"};
      auto sub = std::make_shared<ProvenanceRecord>();
      FromJson(*rec, Key(at, "record"), depth + 1, *sub);
      input.record = sub;
   }
   return input;
}

// Reads every known key whatever the kind says. Of several faults, the one reported is the first
// in the order of these calls, not in the order of the text. On a fault r is left half filled, so
// callers pass a record they can throw away.
void FromJson(const Json &j, const std::string &at, int depth, ProvenanceRecord &r)
{
   int format = kFormat; // no other format yet: only its type is checked
   Get(j, at, "format", format);
   Get(j, at, "kind", r.kind);
   Get(j, at, "quorvel_version", r.quorvelVersion);
   Get(j, at, "root_version", r.rootVersion);
   Get(j, at, "ran_at_utc", r.ranAtUtc);
   Get(j, at, "entries", r.entries);
   Get(j, at, "data_type", r.dataType);
   Get(j, at, "table_flag", r.tableFlag);
   Get(j, at, "table", r.table);
   Get(j, at, "host", r.host);
   // Read apart from the other integers because its range is narrower than that of int.
   if (const Json *port = Find(j, "port"))
      ReadInteger(*port, Key(at, "port"), r.port, 0, kMaxPort);
   Get(j, at, "database", r.database);
   Get(j, at, "query", r.query);
   Get(j, at, "fields", r.fields);
   Get(j, at, "cut", r.cut);
   Get(j, at, "rows", r.rows);
   Get(j, at, "columns", r.columns);
   Get(j, at, "columns_skipped", r.columnsSkipped);
   if (const Json *w = Object(j, at, "window")) {
      const std::string in = Key(at, "window");
      Get(*w, in, "zone", r.zone);
      Get(*w, in, "start_local", r.startLocal);
      Get(*w, in, "end_local", r.endLocal);
      Get(*w, in, "start_unix", r.startUnix);
      Get(*w, in, "end_unix", r.endUnix);
   }
   if (const Json *c = Object(j, at, "calibration")) {
      const std::string in = Key(at, "calibration");
      Get(*c, in, "directory", r.calibrationDir);
      for (const auto &[d, where] : Objects(*c, in, "files")) {
         r.calibrationFiles.emplace_back();
         Get(*d, where, "file", r.calibrationFiles.back().file);
         Get(*d, where, "sha256", r.calibrationFiles.back().sha256);
      }
   }
   for (const auto &[e, where] : Objects(j, at, "inputs"))
      r.inputs.push_back(InputFromJson(*e, where, depth));
}

// The deepest nesting of objects and arrays, counted without parsing so that
// no parser or printer ever recurses deeper than `limit`; stops above it.
int NestingDepth(const std::string &json, int limit)
{
   int depth = 0, deepest = 0;
   bool inString = false, escaped = false;
   for (char c : json) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      // Brackets inside strings, as in a query, are not counted.
      if (escaped)
         escaped = false;
      else if (inString) {
         escaped = c == '\\';
         inString = c != '"';
      } else if (c == '"')
         inString = true;
      else if (c == '{' || c == '[') {
         // Going above the limit ends the count at limit + 1, which is enough for the caller's
         // comparison. Stray closing brackets can make depth negative, but the parser stops at the
         // first of them.
         deepest = std::max(deepest, ++depth);
         if (deepest > limit)
            break;
      } else if (c == '}' || c == ']')
         --depth;
   }
   return deepest;
}

std::string Joined(const std::vector<std::string> &items)
{
   std::string s;
   for (const std::string &i : items)
      s += (s.empty() ? "" : " ") + i;
   return s.empty() ? "(none)" : s;
}

// The key is filtered as well as the value, since the role of an input is part of its key and
// comes from the record.
void Line(std::ostringstream &out, const std::string &pad, const std::string &key, const std::string &value)
{
   out << pad << TerminalText(key) << ": " << TerminalText(value) << "\n";
}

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
   // These lines have no key and do not go through Line, so each text is filtered here.
   for (const CalibrationDigest &d : r.calibrationFiles)
      out << pad << "  " << TerminalText(d.sha256) << "  " << TerminalText(d.file) << "\n";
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
      Line(out, pad, "input " + in.role, in.file + " (" + std::to_string(in.entries) + " entries)");
      // Each level of merge adds four spaces: the record of an input's input stands eight in.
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

bool ProvenanceFromJson(const std::string &json, ProvenanceRecord *r, std::string *problem)
{
   std::string why;
   // With no problem given, the local text takes its place, so the code below can write to it
   // unchecked.
   if (!problem)
      problem = &why;
   problem->clear();
   // Done before the parse. The deepest record allowed, at depth 64, opens at level 193, and its
   // calibration, files and file objects reach 196, exactly kMaxNesting.
   if (NestingDepth(json, kMaxNesting) > kMaxNesting) {
      *problem = "nested deeper than " + std::to_string(kMaxNesting) + " levels (merges of merges nest at most " +
                 std::to_string(kMaxProvenanceDepth) + ")";
      return false;
   }
   Json j;
   try {
      j = Json::parse(json);
   } catch (const Json::exception &e) {
      // A syntax error, or a number beyond a double ("1e700"). Its text
      // starts with the library's own tag, of no use to a reader.
      const std::string what = e.what();
      // Keeps what follows the first "] ", or the whole message when there is no such tag.
      const auto tag = what.find("] ");
      *problem = "not JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2));
      return false;
   }
   if (!j.is_object()) {
      *problem = Expected("an object", j);
      return false;
   }
   // Required here because FromJson would let it default, and then any object, even {}, would pass
   // as a record.
   if (!j.contains("format")) {
      *problem = "no \"format\"";
      return false;
   }
   ProvenanceRecord parsed;
   try {
      FromJson(j, "", 0, parsed);
   } catch (const Damage &d) {
      *problem = d.what;
      return false;
   }
   // r may be null when only the check is wanted.
   if (r)
      *r = std::move(parsed);
   return true;
}

std::string ProvenanceToText(const ProvenanceRecord &r)
{
   std::ostringstream out;
   AddText(out, r, "");
   return out.str();
}

} // namespace quorvel
