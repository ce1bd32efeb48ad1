// Times one drawing of the channel browser (its redraw of the current
// channel) on an alignment tree against the bare "goff" draws it makes: per
// quantity, the readings passing the cut (with the error column when the tree
// has one) and those failing it.
//
//   bench_channelplot --tree FILE [--runs R] [--warmup W] [--row NAME]
//
// Runs on the display in DISPLAY, in the directory holding "channels.dat".
// --row names the row of the samples (default "channelplot").
#include "ChannelPlot.h"

#include "TApplication.h"
#include "TFile.h"
#include "TGClient.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTree.h"

#include "BenchCommon.h"

int main(int argc, char **argv)
{
   const char *file = bench::Option(argc, argv, "--tree", "tolven.root");
   const int runs = std::atoi(bench::Option(argc, argv, "--runs", "3"));
   const int warmup = std::atoi(bench::Option(argc, argv, "--warmup", "1"));
   const std::string row = bench::Option(argc, argv, "--row", "channelplot");
   int targc = 1;
   char *targv[] = {argv[0], nullptr};
   TApplication app("bench_channelplot", &targc, targv);
   if (!gClient) {
      fprintf(stderr, "bench_channelplot: no display\n");
      return 1;
   }
   TFile f(file);
   TTree *tree = f.Get<TTree>("tree");
   if (!tree) {
      fprintf(stderr, "bench_channelplot: no tree \"tree\" in %s\n", file);
      return 1;
   }
   bench::Info((row + "_entries").c_str(), std::to_string(tree->GetEntries()));
   auto *browser = new ChannelPlot(tree, gClient->GetRoot(), 800, 600);
   gSystem->ProcessEvents();
   if (browser->GetNChannel() < 1) {
      fprintf(stderr, "bench_channelplot: no channels\n");
      return 1;
   }
   const TString channel = browser->GetChannels()[browser->GetLastDrawId()].first;
   bench::Info((row + "_channel").c_str(), channel.Data());
   const TString prefix = "name==\"" + channel + "\" && ";
   const char *quantities[4] = {"x", "y", "scale", "rotZ"};

   for (int run = -warmup; run < runs; ++run) {
      double t0 = bench::Now();
      {
         bench::Quiet quiet;
         browser->ReDraw();
         gSystem->ProcessEvents();
      }
      const double ours = bench::Now() - t0;

      const TString cut = browser->GetCut();
      t0 = bench::Now();
      tree->SetEstimate(tree->GetEntries());
      for (const char *q : quantities) {
         const TString err = TString(q) + "_err";
         const TString good = tree->GetBranch(err) ? TString(q) + ":stime:" + err : TString(q) + ":stime";
         tree->Draw(good, prefix + cut, "goff");
         tree->Draw(TString(q) + ":stime", prefix + "!(" + cut + ")", "goff");
      }
      const double bare = bench::Now() - t0;
      bench::Sample(run, row.c_str(), "quorvel", ours);
      bench::Sample(run, row.c_str(), "baseline", bare);
   }
   // The browser's quit button would end the application; leave quietly.
   gSystem->Exit(0);
   return 0;
}
