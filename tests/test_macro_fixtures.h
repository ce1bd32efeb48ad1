#ifndef QUORVEL_TEST_MACRO_FIXTURES_H
#define QUORVEL_TEST_MACRO_FIXTURES_H
// Small in-memory trees in the extraction layouts, and a way to count the
// pauses of an interactive macro.

#include "QuorvelSettings.h"
#include "QuorvelTest.h"

#include "TDatime.h"
#include "TTree.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace macro_fixtures {

// A macro test's session: local time in UTC, a display, dir as QUORVELPATH,
// and none of the user's settings variables that decide the macros' files.
inline void MacroSession(const std::string &dir)
{
   setenv("TZ", "UTC", 1);
   tzset();
   quorvel_test::Display();
   setenv("QUORVELPATH", dir.c_str(), 1);
   unsetenv("QUORVEL_REPORTS");
   unsetenv("QUORVEL_IRVO_PLOT_FILE");
   QuorvelSettings::Reload();
}

inline int Local(int y, int mo, int d, int h = 0, int mi = 0)
{
   return static_cast<int>(TDatime(y, mo, d, h, mi, 0).Convert());
}

// Alignment tree: one row per (time, sensor) for the twenty in-plane
// sensors "ChP<c>_Inp<s>"; times are given in UNIX seconds.
inline TTree *AlignmentTree(const std::vector<int> &times)
{
   auto *t = new TTree("tree", "alignment");
   t->SetDirectory(nullptr);
   static char name[50];
   static Int_t stime, anal_err, glob_err, chapos, bolnr;
   static Double_t x, y, scale, rotZ;
   t->Branch("name", name, "name/C50");
   t->Branch("glob_err", &glob_err, "glob_err/I");
   t->Branch("anal_err", &anal_err, "anal_err/I");
   t->Branch("stime", &stime, "stime/I");
   t->Branch("x", &x, "x/D");
   t->Branch("y", &y, "y/D");
   t->Branch("scale", &scale, "scale/D");
   t->Branch("rotZ", &rotZ, "rotZ/D");
   t->Branch("chapos", &chapos, "chapos/I");
   t->Branch("bolnr", &bolnr, "bolnr/I");
   int k = 0;
   for (int time : times) {
      for (int c = 0; c < 5; ++c)
         for (int s = 0; s < 4; ++s, ++k) {
            snprintf(name, sizeof name, "ChP%d_Inp%d", c, s + 1);
            stime = time;
            anal_err = glob_err = 0;
            x = 0.1 * c + 0.01 * (k % 7);
            y = -0.2 * s + 0.01 * (k % 5);
            scale = 1.0 + 0.001 * (k % 3);
            rotZ = 0.1 * ((k % 9) - 4) / 4.0;
            chapos = c;
            bolnr = -1;
            t->Fill();
         }
   }
   return t;
}

// Temperature tree: every chamber name of the temperature tables, T00..T29.
inline TTree *TemperatureTree(int t_begin, int hours)
{
   static const char *chambers[] = {"Ch0", "Ch1", "Ch2", "Ch3", "Ch4", "BOL", "EIL", "EIS", "EML", "EMS", "EOL", "EOS"};
   auto *t = new TTree("tree", "temperature");
   t->SetDirectory(nullptr);
   static char chamber[50];
   static Int_t stime, seqnr;
   static Double_t T[30];
   t->Branch("chamber", chamber, "chamber/C50");
   t->Branch("seqnr", &seqnr, "seqnr/I");
   t->Branch("stime", &stime, "stime/I");
   for (int i = 0; i < 30; ++i)
      t->Branch(Form("T%02d", i), &T[i], Form("T%02d/D", i));
   for (int h = 0; h < hours; ++h)
      for (int c = 0; c < 12; ++c) {
         strcpy(chamber, chambers[c]);
         stime = t_begin + 3600 * h;
         seqnr = h;
         for (int i = 0; i < 30; ++i)
            T[i] = 18.0 + 0.1 * c + 0.05 * i + 0.3 * ((h + i) % 4);
         t->Fill();
      }
   return t;
}

// Field tree: chambers "EIL" and "EIS", sensors 0 and 1.
inline TTree *FieldTree(int t_begin, int hours)
{
   auto *t = new TTree("tree", "field");
   t->SetDirectory(nullptr);
   static char chamber[50];
   static Int_t stime, sensor, seqnr, H1, H2, H3;
   static Double_t Tb;
   t->Branch("chamber", chamber, "chamber/C50");
   t->Branch("sensor", &sensor, "sensor/I");
   t->Branch("seqnr", &seqnr, "seqnr/I");
   t->Branch("stime", &stime, "stime/I");
   t->Branch("H1", &H1, "H1/I");
   t->Branch("H2", &H2, "H2/I");
   t->Branch("H3", &H3, "H3/I");
   t->Branch("Tb", &Tb, "Tb/D");
   for (int h = 0; h < hours; ++h)
      for (const char *c : {"EIL", "EIS"})
         for (int s = 0; s < 2; ++s) {
            strcpy(chamber, c);
            sensor = s;
            stime = t_begin + 3600 * h;
            seqnr = h;
            H1 = 100 + h;
            H2 = 200 - h;
            H3 = 50 + (h % 3);
            Tb = 20.0 + 0.1 * h;
            t->Fill();
         }
   return t;
}

// Irvo tree: "date" and the six quantities of the six barrel chambers.
inline TTree *IrvoTree(int entries)
{
   auto *t = new TTree("tree", "irvo");
   t->SetDirectory(nullptr);
   static Double_t date;
   static Double_t v[6][6];
   const char *ch[6] = {"bil1", "bil2", "bml1", "bml2", "bol1", "bol2"};
   const char *q[6] = {"x", "tx", "y", "ty", "z", "tz"};
   t->Branch("date", &date, "date/D");
   for (int e = 0; e < 6; ++e)
      for (int k = 0; k < 6; ++k)
         t->Branch(Form("%s_%s", q[k], ch[e]), &v[e][k], Form("%s_%s/D", q[k], ch[e]));
   for (int i = 0; i < entries; ++i) {
      date = 20050101 + i;
      for (int e = 0; e < 6; ++e)
         for (int k = 0; k < 6; ++k)
            v[e][k] = 0.01 * (e + 1) * (k + 1) * ((i % 5) - 2);
      t->Fill();
   }
   return t;
}

// Runs f with standard input holding `supply` characters and returns how
// many of them f consumed; standard input is back at end of file after.
inline int CharactersConsumed(const std::function<void()> &f, int supply = 100)
{
   quorvel_test::TempDir dir;
   const std::string path = dir / "stdin.txt";
   quorvel_test::WriteFile(path, std::string(supply, 'k'));
   if (!freopen(path.c_str(), "r", stdin))
      return -1;
   f();
   int left = 0;
   while (getchar() != EOF)
      ++left;
   if (!freopen("/dev/null", "r", stdin))
      return -1;
   return supply - left;
}

inline int CountOccurrences(const std::string &text, const std::string &what)
{
   int n = 0;
   for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
      ++n;
   return n;
}

// Renders every page of a PostScript file with ghostscript; returns the
// number of PNG files written (pattern <prefix>%d.png).
inline int RenderPages(const std::string &ps, const std::string &prefix)
{
   std::string out;
   if (quorvel_test::Shell("gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r40 -o '" + prefix + "%d.png' '" + ps + "' 2>&1",
                           &out) != 0)
      return -1;
   int n = 0;
   while (quorvel_test::FileExists(prefix + std::to_string(n + 1) + ".png"))
      ++n;
   return n;
}

// The file's text without its creation time, which differs from run to run.
inline std::string WithoutCreationDate(const std::string &ps)
{
   std::string out;
   size_t p = 0;
   while (p < ps.size()) {
      size_t e = ps.find('\n', p);
      e = e == std::string::npos ? ps.size() : e + 1;
      if (ps.compare(p, 15, "%%CreationDate:") != 0)
         out.append(ps, p, e - p);
      p = e;
   }
   return out;
}

// The text of a PDF file as a reader's tool extracts it, "" on failure.
inline std::string PdfText(const std::string &pdf)
{
   std::string out;
   if (quorvel_test::Shell("pdftotext -enc UTF-8 '" + pdf + "' - 2>/dev/null", &out) != 0)
      return "";
   return out;
}

} // namespace macro_fixtures

#endif
