#include "WindowEntryCheck.h"

#include "TGNumberEntry.h"

#include <cstdio>
#include <regex>

namespace quorvel {

namespace {

int DaysInMonth(int year, int month)
{
   static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
   const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
   // The month indexes the table unchecked, so it must be 1 to 12. February has 29 days in 2000
   // and 2004 but 28 in 1900.
   return month == 2 && leap ? 29 : kDays[month - 1];
}

bool ValidDate(int year, int month, int day)
{
   // The order matters: the month is checked before DaysInMonth uses it as an index.
   return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// The ISO forms, which the entry itself misreads.
bool IsIsoDate(const std::string &text)
{
   static const std::regex kIso(R"(\s*(\d{4}-\d{1,2}-\d{1,2}|\d{8})\s*)");
   return std::regex_match(text, kIso);
}

// True if `after` is `before` with one character added or removed: what a
// keystroke does. The entry's rewrites add or drop more ("1/7/24" becomes
// "1/7/2024", "9:" "9:00") or replace characters ("31/2" becomes "29/2").
bool IsOneKeystroke(const std::string &before, const std::string &after)
{
   const std::string &shorter = before.size() < after.size() ? before : after;
   const std::string &longer = before.size() < after.size() ? after : before;
   if (longer.size() != shorter.size() + 1)
      return false;
   std::size_t at = 0;
   while (at < shorter.size() && shorter[at] == longer[at])
      ++at;
   return shorter.compare(at, std::string::npos, longer, at + 1, std::string::npos) == 0;
}

// Year, month and day of a text of one of the date forms, whether or not
// the calendar has that day.
bool MatchEntryDate(const std::string &text, int &year, int &month, int &day)
{
   // Each form with the positions of year, month and day among its groups.
   struct Form {
      std::regex pattern;
      int y, m, d;
   };
   static const Form kForms[] = {
      {std::regex(R"(\s*(\d{1,2})/(\d{1,2})/(\d{4})\s*)"), 3, 2, 1},
      {std::regex(R"(\s*(\d{4})-(\d{1,2})-(\d{1,2})\s*)"), 1, 2, 3},
      {std::regex(R"(\s*(\d{4})(\d{2})(\d{2})\s*)"), 1, 2, 3},
   };
   for (const Form &f : kForms) {
      std::smatch m;
      if (!std::regex_match(text, m, f.pattern))
         continue;
      year = std::stoi(m[f.y]);
      month = std::stoi(m[f.m]);
      day = std::stoi(m[f.d]);
      return true;
   }
   return false;
}

const char *kTimeForm = "a time of the form hh:mm (00:00 to 23:59)";
const char *kDateForm = "a date of the form dd/mm/yyyy or yyyy-mm-dd";

} // namespace

bool ParseEntryTime(const std::string &text, int &hour, int &minute)
{
   static const std::regex kTime(R"(\s*(\d{1,2}):(\d{1,2})\s*)");
   std::smatch m;
   if (!std::regex_match(text, m, kTime))
      return false;
   // The pattern allows at most two digits a group, so stoi can neither fail nor overflow.
   int h = std::stoi(m[1]), mi = std::stoi(m[2]);
   if (h > 23 || mi > 59)
      return false;
   hour = h;
   minute = mi;
   return true;
}

bool ParseEntryDate(const std::string &text, int &year, int &month, int &day)
{
   int y, mo, d;
   if (!MatchEntryDate(text, y, mo, d) || !ValidDate(y, mo, d))
      return false;
   year = y;
   month = mo;
   day = d;
   return true;
}

std::string MissingDay(const std::string &text)
{
   static const char *kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
   int y, mo, d;
   if (!MatchEntryDate(text, y, mo, d) || ValidDate(y, mo, d))
      return "";
   if (y < 1)
      return "there is no year 0";
   if (mo < 1 || mo > 12)
      return "there is no month " + std::to_string(mo);
   if (d < 1)
      return "there is no day 0";
   return std::string(kMonths[mo - 1]) + " " + std::to_string(y) + " has " + std::to_string(DaysInMonth(y, mo)) +
          " days";
}

void WindowEntryCheck::Watch(TGNumberEntry *entry, const char *name, bool isDate)
{
   Watched w{entry, name, isDate};
   Remember(w);
   fWatched.push_back(w);
}

WindowEntryCheck::Watched *WindowEntryCheck::Find(const void *fieldOrEntry)
{
   // The result points into fWatched, so a later Watch can invalidate it.
   for (Watched &w : fWatched)
      if (w.entry == fieldOrEntry || w.entry->GetNumberEntry() == fieldOrEntry)
         return &w;
   return nullptr;
}

bool WindowEntryCheck::Valid(const Watched &w, const std::string &text) const
{
   int a, b, c;
   return w.isDate ? ParseEntryDate(text, a, b, c) : ParseEntryTime(text, a, b);
}

// The text the entry writes for the value it holds now.
std::string WindowEntryCheck::Shown(const Watched &w) const
{
   int a = 0, b = 0, c = 0;
   char buf[64];
   if (w.isDate) {
      w.entry->GetDate(a, b, c);
      // No zero padding, as in "1/7/2004": TextChanged compares this text exactly.
      std::snprintf(buf, sizeof buf, "%d/%d/%d", c, b, a);
   } else {
      w.entry->GetTime(a, b, c);
      std::snprintf(buf, sizeof buf, "%d:%02d", a, b);
   }
   return buf;
}

void WindowEntryCheck::Remember(Watched &w)
{
   w.last = w.entry->GetNumberEntry()->GetText();
}

void WindowEntryCheck::TextChanged(const void *field, const char *text)
{
   Watched *w = Find(field);
   if (!w || w->restoring)
      return;
   const std::string before = w->last;
   w->last = text ? text : "";
   // A rewrite by the entry replaces the text by the entry's own form of its
   // value. A keystroke can end in that form too ("1/7/200" and a 4 gives
   // "1/7/2004"): then it is what the user typed.
   const bool rewritten = w->last != before && w->last == Shown(*w) && !IsOneKeystroke(before, w->last);
   if (!rewritten) {
      w->rejected.clear();
      return;
   }
   int y, mo, d;
   if (w->isDate && IsIsoDate(before) && ParseEntryDate(before, y, mo, d)) {
      int sy, smo, sd;
      w->entry->GetDate(sy, smo, sd);
      if (sy != y || smo != mo || sd != d) {
         // A valid date the entry misread (an ISO date): keep what was meant.
         w->restoring = true;
         w->entry->SetDate(y, mo, d);
         w->restoring = false;
         Remember(*w);
      }
      w->rejected.clear();
      return;
   }
   w->rejected = Valid(*w, before) ? "" : before;
}

std::string WindowEntryCheck::Refusal(const Watched &w, const std::string &text) const
{
   const std::string missing = w.isDate ? MissingDay(text) : "";
   if (!missing.empty())
      return "the " + w.name + " \"" + text + "\" is a day that does not exist: " + missing;
   return "the " + w.name + " \"" + text + "\" is not " + (w.isDate ? kDateForm : kTimeForm);
}

// Reports, once, an invalid text that the entry rewrote since the last read.
bool WindowEntryCheck::TakeRejection(Watched *w, const std::string &text, std::string &why)
{
   if (!w || w->rejected.empty())
      return false;
   why = Refusal(*w, w->rejected) + "; the entry changed it to " + text + ", check it";
   // Cleared once reported, so the next read judges the text now in the entry.
   w->rejected.clear();
   return true;
}

bool WindowEntryCheck::ReadTime(TGNumberEntry *entry, int &hour, int &minute, std::string &why)
{
   Watched *w = Find(entry);
   const std::string text = entry->GetNumberEntry()->GetText();
   // This comes before parsing because the rewritten text, such as "1:09", is itself valid and
   // would be accepted.
   if (TakeRejection(w, text, why))
      return false;
   if (!ParseEntryTime(text, hour, minute)) {
      why = w ? Refusal(*w, text) : "\"" + text + "\" is not " + kTimeForm;
      return false;
   }
   return true;
}

bool WindowEntryCheck::ReadDate(TGNumberEntry *entry, int &year, int &month, int &day, std::string &why)
{
   Watched *w = Find(entry);
   const std::string text = entry->GetNumberEntry()->GetText();
   if (TakeRejection(w, text, why))
      return false;
   if (!ParseEntryDate(text, year, month, day)) {
      why = w ? Refusal(*w, text) : "\"" + text + "\" is not " + kDateForm;
      return false;
   }
   int y, m, d;
   entry->GetDate(y, m, d);
   if (y != year || m != month || d != day) {
      // Show the date in the entry's own form, as it will be used.
      if (w)
         w->restoring = true;
      entry->SetDate(year, month, day);
      if (w) {
         w->restoring = false;
         Remember(*w);
      }
   }
   return true;
}

} // namespace quorvel
