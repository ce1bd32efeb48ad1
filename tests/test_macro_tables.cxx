// Dispatch of the macro buttons and the naming tables shared by the macros.
#include "Macro.h"
#include "QuorvelTest.h"

#include "TTree.h"

#include <gtest/gtest.h>

#include <string>

using namespace quorvel_test;

namespace {

// Checks which button numbers Plot acts on, judged by its printed text, and the fixed tables that
// turn sensor, chamber and element numbers into names and counts. PlotOutput captures standard
// output around one Plot call; a call that runs no macro prints just the line with its two
// arguments. The table tests call static functions, so they need no tree, and they probe the
// numbers just outside each range as well.
std::string PlotOutput(Macro &m, TTree *tree, int datatype, int imacro)
{
   Capture out(1);
   m.Plot(tree, datatype, imacro);
   return out.Stop();
}

} // namespace

TEST(MacroPlot, RefusesWithoutTreeOrDataTypeButKeepsArguments)
{
   TTree tree("tree", "t");
   Macro m(nullptr);
   EXPECT_EQ(m.CurrentTree, nullptr);

   EXPECT_EQ(PlotOutput(m, nullptr, 2, 0),
             "DataType=2 imacro=0\nMacro::Plot(): Tree has not been charged right now.\n");
   // The arguments are stored before the refusal, so a refused call still replaces the data type
   // and the tree, even with a null tree.
   EXPECT_EQ(m.DataType, 2);
   EXPECT_EQ(m.CurrentTree, nullptr);

   EXPECT_EQ(PlotOutput(m, &tree, -1, 0),
             "DataType=-1 imacro=0\nMacro::Plot(): Tree has not been charged right now.\n");
   EXPECT_EQ(m.DataType, -1);
   EXPECT_EQ(m.CurrentTree, &tree);
}

TEST(MacroPlot, RunsNothingOutsideTheWorkingMacros)
{
   // A tree without any branch: a macro that ran would complain about it.
   TTree tree("tree", "t");
   Macro m(nullptr);
   struct Case {
      int datatype, imacro;
   };
   const Case cases[] = {
      {9, 0}, {10, 0}, {42, 3}, {0, 6}, {0, -1}, {0, 2}, {0, 5}, {2, 1},
      {2, 3}, {2, 5},  {3, 1},  {3, 5}, {4, 1},  {4, 5}, {2, 6}, {4, -1},
   };
   for (const Case &c : cases) {
      // Exact equality is the proof that nothing ran: output of a macro would follow this line.
      const std::string expect =
         "DataType=" + std::to_string(c.datatype) + " imacro=" + std::to_string(c.imacro) + "\n";
      EXPECT_EQ(PlotOutput(m, &tree, c.datatype, c.imacro), expect) << c.datatype << " " << c.imacro;
   }
   // For these data types no button number does anything, tried from one below the first to 6.
   for (int datatype : {1, 5, 6, 7, 8})
      for (int imacro = -1; imacro <= 6; ++imacro) {
         const std::string expect = "DataType=" + std::to_string(datatype) + " imacro=" + std::to_string(imacro) + "\n";
         EXPECT_EQ(PlotOutput(m, &tree, datatype, imacro), expect) << datatype << " " << imacro;
      }
   EXPECT_EQ(m.DataType, 8);
}

TEST(MacroTables, GetChamsys)
{
   struct Case {
      int isensor, icham_in, icham, isys;
   };
   // Inside 0 to 35 the sensors come in fours: 19 gives group 4 and place 3, since 19 = 4 x 4 + 3.
   // Below 0 the group is 0 and the place is the number itself. Above 35 the group passed in is
   // kept, and the place depends on it: 40 gives 32 with group 2.
   const Case cases[] = {
      {-5, 7, 0, -5}, {0, 3, 0, 0},  {3, 3, 0, 3},  {4, 0, 1, 0},   {7, 0, 1, 3},  {19, 0, 4, 3},
      {20, 0, 5, 0},  {23, 0, 5, 3}, {24, 0, 6, 0}, {31, 0, 7, 3},  {32, 0, 8, 0}, {35, 0, 8, 3},
      {40, 2, 2, 32}, {40, 9, 9, 0}, {36, 9, 9, 0}, {36, 0, 0, 36},
   };
   for (const Case &c : cases) {
      // icham is both input and output. The -99 is no expected result, so a place left unset would
      // show.
      int icham = c.icham_in, isys = -99;
      Macro::get_chamsys(c.isensor, icham, isys);
      EXPECT_EQ(icham, c.icham) << "isensor " << c.isensor;
      EXPECT_EQ(isys, c.isys) << "isensor " << c.isensor;
   }
}

TEST(MacroTables, SensorNamesMatchTheirGroups)
{
   // Every in-range name is "<group>_<...>" with the group get_chamsys gives.
   const char *groups[9] = {"ChP0", "ChP1", "ChP2", "ChP3", "ChP4", "NE", "NW", "SE", "SW"};
   const char *inplane[4] = {"Inp1", "Inp2", "Inp3", "Inp4"};
   const char *vertical[4] = {"012", "024", "123", "234"};
   for (int k = 0; k < 36; ++k) {
      int icham = -1, isys = -1;
      Macro::get_chamsys(k, icham, isys);
      // Groups 0 to 4 are in-plane and 5 to 8 vertical, with different endings. Sensor 6 is group
      // 1, place 2, hence ChP1_Inp3; sensor 20 is group 5, place 0, hence NE_012.
      const std::string expect = std::string(groups[icham]) + "_" + (icham < 5 ? inplane[isys] : vertical[isys]);
      EXPECT_EQ(Macro::GetSensorName(k), expect) << k;
   }
   for (int k : {-1, 36, 1000})
      EXPECT_STREQ(Macro::GetSensorName(k), "") << k;
   Macro m(nullptr);
   EXPECT_STREQ(m.GetSensorName(20), "NE_012");
}

TEST(MacroTables, ChambersSensorCountsAndBarrelElements)
{
   const char *names[12] = {"Ch0", "Ch1", "Ch2", "Ch3", "Ch4", "BOL", "EIL", "EIS", "EML", "EMS", "EOL", "EOS"};
   // Two more counts than names: numbers 12 and 13 have 6 and 20 sensors, yet their chamber name
   // is "None".
   const int counts[14] = {15, 15, 15, 15, 15, 15, 20, 20, 20, 20, 9, 9, 6, 20};
   for (int c = 0; c < 12; ++c)
      EXPECT_STREQ(Macro::GetChamberName(c), names[c]) << c;
   for (int c : {-1, 12, 13, 100})
      EXPECT_STREQ(Macro::GetChamberName(c), "None") << c;
   for (int c = 0; c < 14; ++c)
      EXPECT_EQ(Macro::GetNumberTSensor(c), counts[c]) << c;
   for (int c : {-1, 14, 99})
      EXPECT_EQ(Macro::GetNumberTSensor(c), 0) << c;

   const char *elements[6] = {"BIL1A05", "BIL2A05", "BML1A05", "BML2A05", "BOL1A05", "BOL2A05"};
   for (int e = 0; e < 6; ++e)
      EXPECT_STREQ(Macro::GetBarrelElementName(e), elements[e]);
   for (int e : {-1, 6})
      EXPECT_STREQ(Macro::GetBarrelElementName(e), "None");
}
