#ifndef QUORVEL_TEST_PDF_PAGES_H
#define QUORVEL_TEST_PDF_PAGES_H
// What a reader sees on the pages of a PDF file: the sheet's size as shown,
// the words with their boxes (pdftotext), the words that run into each
// other, how much of a page carries ink, and all of it for a report sheet.

#include "QuorvelTest.h"

#include "TImage.h"

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace pdf_pages {

// "842 x 595" for a landscape A4 sheet as a viewer shows it, the page's
// rotation taken into account; "" when the file is no PDF.
inline std::string ShownSize(const std::string &pdf)
{
   std::string info;
   if (quorvel_test::Shell("pdfinfo '" + pdf + "' 2>/dev/null", &info) != 0)
      return "";
   std::smatch size, rot;
   if (!std::regex_search(info, size, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")))
      return "";
   const bool turned = std::regex_search(info, rot, std::regex(R"(Page rot:\s+(90|270))"));
   return turned ? size[2].str() + " x " + size[1].str() : size[1].str() + " x " + size[2].str();
}

struct Word {
   int page;
   double x0, y0, x1, y1;
   std::string text;
};

// Every word of the file with its box; a minus sign, which the fonts give
// a box of its own, is joined to the number it stands before.
inline std::vector<Word> Words(const std::string &pdf)
{
   std::string html;
   quorvel_test::Shell("pdftotext -bbox '" + pdf + "' - 2>/dev/null", &html);
   static const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
   std::vector<Word> words;
   int page = 0;
   for (std::size_t p = html.find("<page "); p != std::string::npos; p = html.find("<page ", p + 1)) {
      ++page;
      const std::size_t end = std::min(html.find("</page>", p), html.size());
      const std::string body = html.substr(p, end - p);
      for (auto it = std::sregex_iterator(body.begin(), body.end(), word); it != std::sregex_iterator(); ++it) {
         Word w{page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]};
         if (!words.empty() && words.back().page == page && words.back().text == "\u2212" &&
             std::abs(words.back().x1 - w.x0) < 1.0) {
            w.x0 = words.back().x0;
            w.text = "-" + w.text;
            words.back() = w;
            continue;
         }
         words.push_back(w);
      }
   }
   return words;
}

// The pairs of words of one page whose boxes overlap by more than a point
// both ways, as "page 2: 'x' over '-0.014'".
inline std::vector<std::string> Collisions(const std::vector<Word> &words)
{
   std::vector<std::string> out;
   for (std::size_t i = 0; i < words.size(); ++i)
      for (std::size_t j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
         const Word &a = words[i], &b = words[j];
         const double ox = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
         const double oy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
         if (ox > 1 && oy > 1)
            out.push_back("page " + std::to_string(a.page) + ": '" + a.text + "' over '" + b.text + "'");
      }
   return out;
}

// How far the ink of page `page` (rendered at 30 dpi) spreads over the
// sheet: the shares of its width and of its height between the outermost
// pixels that are not white; {-1, -1} when it cannot be rendered.
struct Spread {
   double width, height;
};
inline Spread InkSpread(const std::string &pdf, const std::string &prefix, int page = 1)
{
   const std::string n = std::to_string(page);
   if (quorvel_test::Shell("pdftoppm -q -r 30 -png -f " + n + " -l " + n + " -singlefile '" + pdf + "' '" + prefix +
                           "'") != 0)
      return {-1, -1};
   std::unique_ptr<TImage> img(TImage::Open((prefix + ".png").c_str()));
   if (!img || !img->IsValid())
      return {-1, -1};
   const UInt_t *argb = img->GetArgbArray();
   const int w = img->GetWidth(), h = img->GetHeight();
   int x0 = w, x1 = -1, y0 = h, y1 = -1;
   for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
         if ((argb[y * w + x] & 0xffffff) != 0xffffff) {
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
         }
   if (x1 < 0)
      return {0, 0};
   return {double(x1 - x0 + 1) / w, double(y1 - y0 + 1) / h};
}

// What keeps `pdf` from being landscape A4 sheets filled with their plots
// (on the first page, the ink over more than 85 % of the width and 80 % of
// the height) on which no word runs into another: one line per fault.
inline std::vector<std::string> SheetFaults(const std::string &pdf, const std::string &prefix)
{
   std::vector<std::string> faults;
   const std::string size = ShownSize(pdf);
   if (size != "842 x 595")
      faults.push_back("shown as '" + size + "', not as landscape A4");
   const Spread ink = InkSpread(pdf, prefix);
   if (ink.width <= 0.85 || ink.height <= 0.8)
      faults.push_back("ink over " + std::to_string(ink.width) + " of the width and " + std::to_string(ink.height) +
                       " of the height");
   for (const std::string &c : Collisions(Words(pdf)))
      faults.push_back(c);
   return faults;
}

} // namespace pdf_pages

#endif
