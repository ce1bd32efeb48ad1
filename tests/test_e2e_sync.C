// For the end-to-end test: prints "E2E sync <n>" once the session has handled
// every input event and redraw queued before it and the X server has done all
// the session asked. A line on standard input is read only when no X event is
// pending, so after this line the screen shows what the session drew for the
// input sent before it.

#include "TGClient.h"
#include "TVirtualX.h"

#include <cstdio>

void test_e2e_sync(int n)
{
   for (int i = 0; i < 1000 && gClient->HandleInput(); ++i) {
   }
   gVirtualX->Update(1);
   printf("E2E sync %d\n", n);
   fflush(stdout);
}
