#include "InputBox.h"

#include "TGButton.h"
#include "TGLayout.h"
#include "TGTextBuffer.h"
#include "TGTextEntry.h"
#include "TROOT.h"
#include "TString.h"

#include <cstdio>

ClassImp(InputBox);

InputBox::InputBox(TString *text, const TGWindow *p, const TGWindow *main, UInt_t w, UInt_t h, UInt_t options)
   : TGTransientFrame(p, main, w, h, options)
{
   _text = text;
   // The string lives in the main window (the browser's cut): the dialog
   // must hear when that window goes, through the framework's cleanup list.
   if (main) {
      const_cast<TGWindow *>(main)->SetBit(kMustCleanup);
      gROOT->GetListOfCleanups()->Add(this);
   }
   SetCleanup(kDeepCleanup);
   Connect("CloseWindow()", "InputBox", this, "CloseWindow()");

   fOkButton = new TGTextButton(this, "&Ok", kOkId, TGButton::GetDefaultGC()(), TGTextButton::GetDefaultFontStruct(),
                                kRaisedFrame | kDoubleBorder);
   fOkButton->Connect("Clicked()", "InputBox", this, "DoOK()");
   fCancelButton = new TGTextButton(this, "&Cancel", kCancelId, TGButton::GetDefaultGC()(),
                                    TGTextButton::GetDefaultFontStruct(), kRaisedFrame | kDoubleBorder);
   fCancelButton->Connect("Clicked()", "InputBox", this, "DoCancel()");

   fL1 = new TGLayoutHints(kLHintsTop | kLHintsLeft | kLHintsExpandX, 2, 2, 2, 2);
   fL2 = new TGLayoutHints(kLHintsBottom | kLHintsRight, 2, 2, 5, 1);
   fL3 = new TGLayoutHints(kLHintsTop | kLHintsLeft, 5, 5, 5, 5);

   // The entry owns the buffer and deletes it with itself.
   _textbuf = new TGTextBuffer(100);
   fTxt1 = new TGTextEntry(this, _textbuf, kTextEntryId, TGTextEntry::GetDefaultGC()(),
                           TGTextEntry::GetDefaultFontStruct(), kSunkenFrame | kDoubleBorder, TGFrame::GetWhitePixel());
   AddFrame(fTxt1, fL3);
   fTxt1->SetText(_text ? _text->Data() : "");
   fTxt1->Resize(400, fTxt1->GetDefaultHeight());

   AddFrame(fOkButton, fL1);
   AddFrame(fCancelButton, fL1);

   Resize(400, fOkButton->GetDefaultHeight());
   SetWindowName("Dialog");
   MapSubwindows();
   Resize(GetDefaultSize());
   MapWindow();
}

InputBox::~InputBox()
{
   gROOT->GetListOfCleanups()->Remove(this);
   // The buttons, the entry (with its buffer) and their hints go with the
   // frame; fL2 is attached to nothing.
   delete fL2;
}

void InputBox::RecursiveRemove(TObject *obj)
{
   if (obj && obj == fMain && !_mainGone) {
      _mainGone = kTRUE;
      _text = nullptr;
      fMain = nullptr;
      CloseWindow();
   }
   TGTransientFrame::RecursiveRemove(obj);
}

void InputBox::DoOK()
{
   if (_mainGone)
      return; // closing already; the string is gone with its window
   const char *txt = fTxt1->GetBuffer()->GetString();
   if (_text)
      *_text = txt;
   printf("%s\n", txt);
   fflush(stdout);
   CloseWindow();
}

void InputBox::DoCancel()
{
   CloseWindow();
}
