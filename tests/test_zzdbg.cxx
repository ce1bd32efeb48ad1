/*
 * Prints ROOT's batch flag, graphics class and display, then maps a small window and prints
 * whether it is mapped.
 */
#include "QuorvelTest.h"
#include "TGClient.h"
#include "TGFrame.h"
#include "TROOT.h"
#include "TVirtualX.h"
#include <gtest/gtest.h>
TEST(D,d){ quorvel_test::Display(); printf("batch=%d vx=%s display=%s\n", gROOT->IsBatch(), gVirtualX->ClassName(), getenv("DISPLAY"));
 TGMainFrame f(gClient->GetRoot(), 50, 50); f.MapWindow(); quorvel_test::ProcessEvents(); printf("mapped=%d\n", f.IsMapped());}
