#include "InputBox.h"

#include "TGButton.h"
#include "TGLayout.h"
#include "TGTextBuffer.h"
#include "TGTextEntry.h"
#include "TString.h"

#include <cstdio>

ClassImp(InputBox);

InputBox::InputBox(TString *text, const TGWindow *p, const TGWindow *main, UInt_t w, UInt_t h, UInt_t options)
   : TGTransientFrame(p, main, w, h, options)
{
   _text = text;
   Connect("CloseWindow()", "InputBox", this, "CloseWindow()");

   fOkButton = new TGTextButton(this, "&Ok", 1, TGButton::GetDefaultGC()(), TGTextButton::GetDefaultFontStruct(),
                                kRaisedFrame | kDoubleBorder);
   fOkButton->Connect("Clicked()", "InputBox", this, "DoOK()");
   fCancelButton = new TGTextButton(this, "&Cancel", 2, TGButton::GetDefaultGC()(),
                                    TGTextButton::GetDefaultFontStruct(), kRaisedFrame | kDoubleBorder);
   fCancelButton->Connect("Clicked()", "InputBox", this, "DoCancel()");

   fL1 = new TGLayoutHints(kLHintsTop | kLHintsLeft | kLHintsExpandX, 2, 2, 2, 2);
   fL2 = new TGLayoutHints(kLHintsBottom | kLHintsRight, 2, 2, 5, 1);
   fL3 = new TGLayoutHints(kLHintsTop | kLHintsLeft, 5, 5, 5, 5);

   // The entry owns the buffer and deletes it with itself.
   _textbuf = new TGTextBuffer(100);
   fTxt1 = new TGTextEntry(this, _textbuf, -1, TGTextEntry::GetDefaultGC()(), TGTextEntry::GetDefaultFontStruct(),
                           kSunkenFrame | kDoubleBorder, TGFrame::GetWhitePixel());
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
   // Children first, then their layout hints (fL2 is attached to nothing).
   // _textbuf belongs to the entry.
   delete fOkButton;
   delete fCancelButton;
   delete fTxt1;
   delete fL1;
   delete fL2;
   delete fL3;
}

void InputBox::DoOK()
{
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
