// The text input dialog: OK stores and echoes the entry's text, Cancel and
// a close request leave the caller's string alone; the dialog deletes itself.
#include "QuorvelTest.h"

#include "InputBox.h"

#include "TGButton.h"
#include "TGClient.h"
#include "TGFrame.h"
#include "TGTextEntry.h"
#include "THashList.h"
#include "TString.h"
#include "TSystem.h"

#include <gtest/gtest.h>

using namespace quorvel_test;

namespace {

bool DialogOpen(Window_t id)
{
   return gClient->GetWindowById(id) != nullptr;
}

// Handles events until the dialog's window is gone (its deletion is
// deferred), for at most five seconds; true when it went.
bool WaitClosed(Window_t id)
{
   for (int i = 0; i < 500 && DialogOpen(id); ++i) {
      ProcessEvents(1);
      gSystem->Sleep(10);
   }
   return !DialogOpen(id);
}

class InputBoxTest : public ::testing::Test {
protected:
   TGMainFrame *owner = nullptr;
   void SetUp() override
   {
      Display();
      owner = new TGMainFrame(gClient->GetRoot(), 100, 100);
      owner->MapWindow();
   }
   void TearDown() override { delete owner; }
   // owner may be deleted by a test (and is then null).
};

} // namespace

TEST_F(InputBoxTest, OkAndCancel)
{
   struct Case {
      const char *start;
      const char *typed; // null: entry left as shown
      bool ok;
      const char *after;
      const char *printed;
   } cases[] = {
      {"rotZ<0.707", nullptr, true, "rotZ<0.707", "rotZ<0.707\n"}, // OK unedited stores it again
      {"rotZ<0.707", "anal_err==0", true, "anal_err==0", "anal_err==0\n"},
      {"rotZ<0.707", "", true, "", "\n"},                     // emptied entry
      {"rotZ<0.707", "anal_err==0", false, "rotZ<0.707", ""}, // Cancel
   };
   for (const Case &k : cases) {
      SCOPED_TRACE(testing::Message() << (k.typed ? k.typed : "(unedited)") << (k.ok ? " OK" : " Cancel"));
      TString text = k.start;
      auto *box = new InputBox(&text, gClient->GetRoot(), owner, 400, 200);
      ProcessEvents();
      EXPECT_STREQ(box->GetWindowName(), "Dialog");
      EXPECT_STREQ(box->GetTextEntry()->GetText(), k.start);
      const Window_t id = box->GetId();
      if (k.typed)
         box->GetTextEntry()->SetText(k.typed);
      Capture out(1);
      (k.ok ? box->GetOkButton() : box->GetCancelButton())->Clicked();
      EXPECT_EQ(out.Stop(), k.printed);
      EXPECT_EQ(text, k.after);
      EXPECT_TRUE(WaitClosed(id));
   }
}

TEST_F(InputBoxTest, CloseRequestLeavesTheTextAndDeletesTheDialogWithItsWidgets)
{
   TString text = "glob_err==0";
   const int windows = gClient->GetListOfWindows()->GetSize();
   auto *box = new InputBox(&text, gClient->GetRoot(), owner, 400, 200);
   ProcessEvents();
   box->GetTextEntry()->SetText("changed");
   const Window_t id = box->GetId();
   Capture out(1);
   box->SendCloseMessage(); // as the window manager's close button does
   EXPECT_TRUE(WaitClosed(id));
   EXPECT_EQ(out.Stop(), "");
   EXPECT_EQ(text, "glob_err==0");
   EXPECT_FALSE(DialogOpen(id));
   // Its buttons and entry went with it.
   EXPECT_EQ(gClient->GetListOfWindows()->GetSize(), windows);
}

TEST_F(InputBoxTest, SizeDoesNotDependOnTheRequestAndTwoDialogsShareAString)
{
   TString text = "1";
   auto *a = new InputBox(&text, gClient->GetRoot(), owner, 400, 200);
   auto *b = new InputBox(&text, gClient->GetRoot(), owner, 50, 900);
   ProcessEvents();
   EXPECT_EQ(a->GetWidth(), b->GetWidth());
   EXPECT_EQ(a->GetHeight(), b->GetHeight());
   EXPECT_GE(a->GetWidth(), 400u); // the entry is 400 wide plus its margins

   // Several dialogs on one string: the last OK wins.
   const Window_t ida = a->GetId(), idb = b->GetId();
   a->GetTextEntry()->SetText("first");
   b->GetTextEntry()->SetText("second");
   Capture out(1);
   a->GetOkButton()->Clicked();
   b->GetOkButton()->Clicked();
   EXPECT_EQ(out.Stop(), "first\nsecond\n");
   EXPECT_EQ(text, "second");
   EXPECT_TRUE(WaitClosed(ida));
   EXPECT_TRUE(WaitClosed(idb));
}

TEST_F(InputBoxTest, TheDialogClosesWithItsMainWindowAndItsOkThenWritesNothing)
{
   auto *text = new TString("rotZ<0.707"); // lives and dies with its window, as the browser's cut
   auto *box = new InputBox(text, gClient->GetRoot(), owner, 400, 200);
   ProcessEvents();
   const Window_t id = box->GetId();
   EXPECT_EQ(box->GetOkButton()->WidgetId(), InputBox::kOkId);
   EXPECT_EQ(box->GetCancelButton()->WidgetId(), InputBox::kCancelId);
   box->GetTextEntry()->SetText("changed");
   delete owner;
   owner = nullptr;
   delete text;
   Capture out(1);
   box->GetOkButton()->Clicked();
   EXPECT_EQ(out.Stop(), "");
   EXPECT_TRUE(WaitClosed(id));
}
