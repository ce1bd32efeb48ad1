#ifndef QUORVEL_WINDOWENTRYCHECK_H
#define QUORVEL_WINDOWENTRYCHECK_H
// The time and date entries of the panel's extraction window, read as the
// user typed them.
//
// The framework's number entries turn any text into some time or date:
// "25:99" becomes 1:09, "31/2/2004" 29/2/2004, and a typed "2004-07-01"
// (the entry drops the dashes) 20/1/2000, and they rewrite the text so when
// the entry loses the focus. This check follows every change of the text,
// notices such rewrites, and refuses a text that is not a time "hh:mm" or a
// date "dd/mm/yyyy" (or an ISO date "yyyy-mm-dd") instead of taking another
// window without a word.
#include <string>
#include <vector>

class TGNumberEntry;

namespace quorvel {

// "hh:mm" (one or two digits each), 00:00 to 23:59.
bool ParseEntryTime(const std::string &text, int &hour, int &minute);
// "d/m/yyyy" (day and month of one or two digits), or "yyyy-mm-dd", or
// "yyyymmdd" (what the date entry keeps of a typed ISO date); a day that
// the month has.
bool ParseEntryDate(const std::string &text, int &year, int &month, int &day);
// Why a text of one of those forms names no day of the calendar ("February
// 2004 has 29 days", "there is no month 13"); empty when it names one or is
// of no date form at all.
std::string MissingDay(const std::string &text);

class WindowEntryCheck {
public:
   // `name` names the entry in messages ("Start Cut time").
   void Watch(TGNumberEntry *entry, const char *name, bool isDate);
   // To be called with every change of the text of a watched entry's field
   // (`field` is the sender, the entry's TGNumberEntryField).
   void TextChanged(const void *field, const char *text);

   // The time (hour, minute) or date (year, month, day) the entry holds.
   // False when its text is no valid time or date, or when the entry
   // rewrote an invalid text since the last read; then *why says so. A date
   // typed in ISO form is taken and shown in the entry's own form.
   bool ReadTime(TGNumberEntry *entry, int &hour, int &minute, std::string &why);
   bool ReadDate(TGNumberEntry *entry, int &year, int &month, int &day, std::string &why);

private:
   struct Watched {
      TGNumberEntry *entry;
      std::string name;
      bool isDate;
      std::string last;     // the text as last seen
      std::string rejected; // an invalid text the entry rewrote, if any
      bool restoring = false;
   };
   Watched *Find(const void *fieldOrEntry);
   bool Valid(const Watched &w, const std::string &text) const;
   std::string Shown(const Watched &w) const;
   void Remember(Watched &w);
   std::string Refusal(const Watched &w, const std::string &text) const;
   bool TakeRejection(Watched *w, const std::string &text, std::string &why);

   std::vector<Watched> fWatched;
};

} // namespace quorvel

#endif
