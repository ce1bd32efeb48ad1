#ifndef QUORVEL_PANEL_TEST_SUPPORT_H
#define QUORVEL_PANEL_TEST_SUPPORT_H
// Shared set-up of the control-panel tests: a private working directory and
// QUORVELPATH, a panel whose file dialog answers from a script, and helpers
// that press widgets through the panel's message handler.

#include "PannelQuorvel.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"

#include "KeySymbols.h"
#include "TGClient.h"
#include "THashList.h"
#include "TGNumberEntry.h"
#include "TGTextEntry.h"
#include "TVirtualX.h"
#include "WidgetMessageTypes.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace panel_test {

// Once per process: display, a fresh working directory that is also
// QUORVELPATH (with data/ and plots/), and the process's cwd moved there.
inline const std::string &WorkDir()
{
   static std::string dir;
   if (dir.empty()) {
      quorvel_test::Display();
      static quorvel_test::TempDir tmp;
      dir = tmp.Path();
      quorvel_test::Shell("mkdir -p '" + dir + "/data' '" + dir + "/plots' '" + dir + "/monitor'");
      setenv("QUORVELPATH", dir.c_str(), 1);
      if (chdir(dir.c_str()) != 0)
         std::abort();
      QuorvelSettings::Reload();
   }
   return dir;
}

// Credentials that are easy to recognise, for tests without a server.
inline void UseMarkedCredentials()
{
   setenv("QUORVEL_MAIN_HOST", "main-host.test", 1);
   setenv("QUORVEL_MAIN_USER", "main_user", 1);
   setenv("QUORVEL_MAIN_PASSWORD", "main-pw", 1);
   setenv("QUORVEL_IRVO_HOST", "irvo-host.test", 1);
   setenv("QUORVEL_IRVO_USER", "irvo_user", 1);
   setenv("QUORVEL_IRVO_PASSWORD", "irvo-pw", 1);
   QuorvelSettings::Reload();
}

// A panel whose file dialog is answered from `answers` ("" cancels), and
// which remembers what each dialog offered; its question about a loaded
// tree's cut is answered from `cutAnswers` (none left: No), the cut it
// showed kept in `cutsShown`.
class ScriptedPanel : public PannelQuorvel {
public:
   struct Asked {
      EFileDialogMode mode;
      std::vector<std::string> types;
   };
   std::deque<std::string> answers;
   std::vector<Asked> asked;
   std::deque<bool> cutAnswers;
   std::vector<std::string> cutsShown;

   ScriptedPanel(UInt_t w = 400, UInt_t h = 300) : PannelQuorvel(gClient->GetRoot(), w, h) {}

protected:
   Bool_t AskFileName(EFileDialogMode mode, const char **filetypes, TString &chosen) override
   {
      Asked a{mode, {}};
      for (const char **t = filetypes; t && *t; ++t)
         a.types.push_back(*t);
      asked.push_back(a);
      if (answers.empty())
         return kFALSE;
      std::string ans = answers.front();
      answers.pop_front();
      if (ans.empty())
         return kFALSE;
      chosen = ans.c_str();
      return kTRUE;
   }
   Bool_t ConfirmRecordedCut(const std::string &shown, const std::string &) override
   {
      cutsShown.push_back(shown);
      if (cutAnswers.empty())
         return kFALSE;
      const bool yes = cutAnswers.front();
      cutAnswers.pop_front();
      return yes;
   }
};

// Builds a panel; what its construction printed goes to *out if given.
inline std::unique_ptr<ScriptedPanel> NewPanel(std::string *out = nullptr, UInt_t w = 400, UInt_t h = 300)
{
   WorkDir();
   quorvel_test::Capture cap;
   auto p = std::make_unique<ScriptedPanel>(w, h);
   std::string text = cap.Stop();
   if (out)
      *out = text;
   quorvel_test::ProcessEvents(2);
   return p;
}

// Sends a widget message the way a click does; returns what it printed.
inline std::string Send(PannelQuorvel &p, Long_t msg, Long_t id)
{
   quorvel_test::Capture cap;
   p.ProcessMessage(msg, id, 0);
   fflush(stdout);
   return cap.Stop();
}
inline std::string Press(PannelQuorvel &p, Long_t id)
{
   return Send(p, MK_MSG(kC_COMMAND, kCM_BUTTON), id);
}
inline std::string Choose(PannelQuorvel &p, Long_t id)
{
   return Send(p, MK_MSG(kC_COMMAND, kCM_RADIOBUTTON), id);
}

// The time window on the panel: July `day` 2024, h1:m1 to h2:m2.
inline void SetWindow(PannelQuorvel &p, int h1, int m1, int h2, int m2, int day = 1)
{
   p.fEntry21->SetTime(h1, m1, 0);
   p.fEntry22->SetDate(2024, 7, day);
   p.fEntry23->SetTime(h2, m2, 0);
   p.fEntry24->SetDate(2024, 7, day);
}

// The panel on the table "temps" (since_t, seqnr, stime, T00) of `database`:
// temperatures (table flag 2), its four columns, no cut.
inline void SetTempsTable(PannelQuorvel &p, const char *database)
{
   std::snprintf(p.DatabaseName, sizeof p.DatabaseName, "%s", database);
   std::snprintf(p.TableName, sizeof p.TableName, "%s", "temps");
   p.TableFlag = 2;
   p.fTextEntry21->SetText("since_t,seqnr,stime,T00");
   p.fTextEntry22->SetText("");
}

// Types `text` into a number entry as key presses do (the entry filters
// the characters it does not take; '\b' is BackSpace), after emptying it.
inline void TypeInto(TGNumberEntry *entry, const std::string &text)
{
   TGNumberEntryField *field = entry->GetNumberEntry();
   field->SetText("");
   for (char c : text) {
      Event_t ev{};
      ev.fType = kGKeyPress;
      ev.fWindow = field->GetId();
      UInt_t keysym = static_cast<unsigned char>(c);
      ev.fState = 0;
      if (c == ':' || c == '?' || c == '#') {
         ev.fState = kKeyShiftMask;
         keysym = c == ':' ? kKey_Semicolon : c == '?' ? kKey_Slash : kKey_3;
      } else if (c == '\b') {
         keysym = kKey_Backspace;
      }
      ev.fCode = gVirtualX->KeysymToKeycode(keysym);
      field->HandleKey(&ev);
   }
}

// What the entry gets when the user moves to another widget.
inline void FocusOut(TGNumberEntry *entry)
{
   Event_t ev{};
   ev.fType = kFocusOut;
   ev.fCode = kNotifyNormal;
   ev.fState = 0;
   entry->GetNumberEntry()->HandleFocusChange(&ev);
}

// The tree viewers on the screen.
inline int TreeViewers()
{
   int n = 0;
   for (TObject *o : *gClient->GetListOfWindows())
      n += o->InheritsFrom("TTreeViewer");
   return n;
}

inline void SetTZ(const char *tz)
{
   setenv("TZ", tz, 1);
   tzset();
}

} // namespace panel_test

#endif
