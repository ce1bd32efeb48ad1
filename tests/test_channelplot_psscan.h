#ifndef QUORVEL_TEST_PSSCAN_H
#define QUORVEL_TEST_PSSCAN_H
// Reads back what a canvas printed into a PostScript file: the vertical
// line segments and the markers, each with the colour current when it was
// painted ("r g b c" sets a colour, "black" resets it).

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace psscan {

struct Segment {
   long x, y, len;
   std::string colour;
};
struct Marker {
   long x, y;
   std::string colour;
};
struct Box {
   long w, h, x, y;
};
struct Page {
   std::vector<Box> frames;     // "w h x y bl": outlined boxes (frames)
   std::vector<Segment> vlines; // "x y m len Y s"
   std::vector<Marker> markers; // "x1 y1 ... xn yn n { mNN} R"
   size_t polylines = 0;        // any other stroked path ("... s") in a graph colour
   std::map<std::string, size_t> strokesByColour;
   std::map<std::string, size_t> fillsByColour; // filled paths ("f") and boxes ("bf")

   size_t Lines(const std::string &colour) const
   {
      size_t n = 0;
      for (auto &s : vlines)
         n += s.colour == colour;
      return n;
   }
   size_t Markers(const std::string &colour) const
   {
      size_t n = 0;
      for (auto &m : markers)
         n += m.colour == colour;
      return n;
   }
};

inline bool IsInt(const std::string &t, long *v)
{
   if (t.empty())
      return false;
   size_t i = (t[0] == '-') ? 1 : 0;
   if (i == t.size())
      return false;
   for (; i < t.size(); ++i)
      if (t[i] < '0' || t[i] > '9')
         return false;
   *v = std::stol(t);
   return true;
}

inline Page Scan(const std::string &file)
{
   std::ifstream in(file);
   std::stringstream ss;
   ss << in.rdbuf();
   std::string text = ss.str();
   // Skip the prologue (procedure definitions).
   size_t body = text.find("%%EndProlog");
   if (body != std::string::npos)
      text = text.substr(body);
   std::vector<std::string> tok;
   {
      std::istringstream is(text);
      std::string t;
      while (is >> t)
         tok.push_back(t);
   }
   Page page;
   std::string colour = "black";
   for (size_t i = 0; i < tok.size(); ++i) {
      const std::string &t = tok[i];
      if (t == "black")
         colour = "black";
      else if (t == "c" && i >= 3) {
         // Colour components are decimals; "C" (upper case) is the clip.
         colour = tok[i - 3] + " " + tok[i - 2] + " " + tok[i - 1];
      } else if (t == "Y" && i >= 3 && i + 1 < tok.size() && tok[i + 1] == "s" && tok[i - 2] == "m") {
         long x, y, len;
         if (IsInt(tok[i - 4], &x) && IsInt(tok[i - 3], &y) && IsInt(tok[i - 1], &len))
            page.vlines.push_back({x, y, len, colour});
      } else if (t == "R" && i >= 3 && tok[i - 1].rfind("m", 0) == 0 && tok[i - 1].back() == '}' && tok[i - 2] == "{") {
         long n;
         if (IsInt(tok[i - 3], &n) && i >= 3 + 2 * static_cast<size_t>(n)) {
            for (long k = 0; k < n; ++k) {
               long x, y;
               IsInt(tok[i - 3 - 2 * n + 2 * k], &x);
               IsInt(tok[i - 3 - 2 * n + 2 * k + 1], &y);
               page.markers.push_back({x, y, colour});
            }
         }
      } else if (t.size() > 1 && t[0] == 'm' && t.find_first_not_of("0123456789", 1) == std::string::npos && i >= 2 &&
                 tok[i - 1] != "{") {
         long x, y;
         if (IsInt(tok[i - 2], &x) && IsInt(tok[i - 1], &y))
            page.markers.push_back({x, y, colour}); // a single marker
      } else if (t == "bl" && i >= 4) {
         Box b;
         if (IsInt(tok[i - 4], &b.w) && IsInt(tok[i - 3], &b.h) && IsInt(tok[i - 2], &b.x) && IsInt(tok[i - 1], &b.y))
            page.frames.push_back(b);
      }
      if (t == "s")
         ++page.strokesByColour[colour];
      if (t == "f" || t == "bf")
         ++page.fillsByColour[colour];
   }
   return page;
}

} // namespace psscan

#endif
