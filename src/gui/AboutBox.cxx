/*
 * Fills a small window with one label per line of run information and an OK button beneath. The
 * text is gathered once, while the window is built, so an open window keeps showing the state of
 * that moment. Reading the shown lines back goes through the labels and does not gather anything
 * again.
 */
#include "AboutBox.h"

#include "QuorvelSettings.h"
#include "QuorvelVersion.h"

#include "TGButton.h"
#include "TGLabel.h"
#include "TGLayout.h"
#include "TROOT.h"
#include "TSystem.h"

ClassImp(AboutBox);

namespace {

// Where the build found the guide; an installed library may outlive it.
const char *const kGuideFile = QUORVEL_GUIDE_FILE;

std::string SettingsLine()
{
   const std::string file = QuorvelSettings::SourceFile();
   return file.empty() ? "settings file: none read" : "settings file: " + file;
}

} // namespace

AboutBox::AboutBox(const TGWindow *p, const TGWindow *main) : TGTransientFrame(p, main, 400, 200, kVerticalFrame)
{
   SetBit(kMustCleanup);
   SetCleanup(kDeepCleanup);
   for (const std::string &line : Lines()) {
      fLabels.push_back(new TGLabel(this, line.c_str()));
      fLabels.back()->SetTextJustify(kTextLeft);
      AddFrame(fLabels.back(), new TGLayoutHints(kLHintsTop | kLHintsLeft, 10, 10, 2, 2));
   }
   fOk = new TGTextButton(this, "&OK");
   // The slot is inherited from TGMainFrame, so the signal is connected under that class name.
   fOk->Connect("Clicked()", "TGMainFrame", this, "CloseWindow()");
   AddFrame(fOk, new TGLayoutHints(kLHintsBottom | kLHintsCenterX, 5, 5, 10, 5));
   SetWindowName("About Quorvel");
   MapSubwindows();
   // The default size follows from the labels and button, so it is taken after all are added;
   // centring in turn needs the final size.
   Resize(GetDefaultSize());
   CenterOnParent();
   MapWindow();
}

std::vector<std::string> AboutBox::Lines()
{
   // AccessPathName returns true when the path can not be accessed, hence the negation.
   const bool guideThere = !gSystem->AccessPathName(kGuideFile, kReadPermission);
   return {
      std::string("Quorvel ") + QUORVEL_VERSION,
      std::string("ROOT ") + gROOT->GetVersion(),
      SettingsLine(),
      std::string("working directory (QUORVELPATH): ") + QuorvelSettings::Path(),
      std::string("current directory: ") + gSystem->WorkingDirectory(),
      std::string("guide: ") + kGuideFile + (guideThere ? "" : " (not found)"),
   };
}

std::vector<std::string> AboutBox::ShownLines() const
{
   std::vector<std::string> shown;
   for (const TGLabel *label : fLabels)
      shown.push_back(label->GetText()->GetString());
   return shown;
}
