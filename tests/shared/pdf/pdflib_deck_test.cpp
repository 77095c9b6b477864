// A deck as presentation suites write it: every slide names the deck's one resource dictionary.
// Placed slides print as they do alone, the output holds that dictionary once for all the forms
// made from the slides, and what it is is read once a file, not once a slide.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "support/deck_pdfs.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"
#include "support/separations.h"
#include "support/temp_dir.h"

#include <string>
#include <utility>
#include <vector>

TEST(PdfLibDeck, SlidesNamingTheDecksOneDictionaryPrintAsAloneAndShareOneCopyOfIt) {
  constexpr int kSlides = 6;
  struct Case {
    const char* what;
    DeckOptions deck;
  } cases[] = {
      {"translucent shadows", {kSlides, false, 0.5, 160}},
      {"opaque shadows", {kSlides, false, 1, 160}},
      {"a Type 3 logo drawing with the slide's resources", {kSlides, true, 0.5, 160}},
  };
  TestDir dir;
  QStringList files;  // per case: the deck, its slides placed from the bytes, and through QPDF
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString in = dir.file(QStringLiteral("deck%1.pdf").arg(files.size()));
    ASSERT_TRUE(write_bytes(in, presentation_deck(c.deck)));
    files << in;
    for (const char* reading : {"", "qpdf"}) {
      SCOPED_TRACE(reading);
      const ReaderSwitch sw{QByteArray(reading)};
      const QString out = dir.file(QStringLiteral("sheets%1.pdf").arg(files.size()));
      const unsigned long long before = pdfimpl::read_counts().kinds_read;
      placed_on_sheets(in, out, 20, 30, 1000, 600);
      // Told once for the file (once more where a Type 3 font sends the slides to the reading
      // through QPDF), not once a slide.
      EXPECT_LE(pdfimpl::read_counts().kinds_read - before, 2u);
      EXPECT_TRUE(qpdf_check(out));
      EXPECT_EQ(pdf_page_count(out), kSlides);
      // The deck's dictionary (every slide's images and the backdrops) once, whatever forms refer to it.
      EXPECT_EQ(deck_dictionaries(out, kSlides), 1);
      files << out;
    }
  }
  const std::vector<CmykPlates> p = gs_separations(files, 36);
  ASSERT_EQ(p.size(), size_t(files.size()) * kSlides) << "Ghostscript did not print every page";
  for (size_t c = 0; c < std::size(cases); ++c) {
    for (int s = 0; s < kSlides; ++s) {
      const CmykPlates& alone = p[(3 * c) * kSlides + s];
      // The picture and, where there is one, the logo glyph print on their own.
      EXPECT_NE(alone.at(720, 180), (std::array<int, 4>{0, 0, 0, 0})) << cases[c].what << ", slide " << s + 1;
      if (cases[c].deck.type3) {
        EXPECT_NE(alone.at(40, 500), alone.at(40, 530)) << "the logo glyph, slide " << s + 1;
      }
      for (size_t reading = 1; reading <= 2; ++reading) {
        // Placed at (20, 30) on a 1000 x 600 sheet: 10 pixels in, 15 down at 36 dpi.
        std::string first;
        EXPECT_EQ(plates_differ(alone, p[(3 * c + reading) * kSlides + s], 10, 15, 3, &first), 0)
            << cases[c].what << ", slide " << s + 1 << ", " << reading_name(reading == 2) << ": " << first;
      }
    }
  }
}

namespace {

// Every slide of `in` stamped as page numbers stamp it: its number in black at `alpha` over the
// slide as shown, at (400, 20), 24 points.
void numbered_slides(const QString& in, const QString& out, double alpha) {
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  std::vector<int> copies;
  for (int p = 1; p <= pdf.GetInPageCount(); ++p) copies.push_back(pdf.ImportPDFPage(p));
  for (size_t i = 0; i < copies.size(); ++i) {
    ASSERT_TRUE(pdf.EditPage(copies[i]));
    ASSERT_TRUE(pdf.UseShownPageSpace());
    ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 24));
    PdfExtGState gs;
    gs.FillAlpha = alpha;
    if (alpha < 1) {
      ASSERT_TRUE(pdf.SetExtGState(pdf.CreateExtGState(gs)));
    }
    ASSERT_TRUE(pdf.SetFillColor(0, 0, 0, 1));
    ASSERT_TRUE(pdf.WriteText(400, 20, QStringLiteral("Slide %1").arg(i + 1)));
    ASSERT_TRUE(pdf.EndPage());
  }
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
}

}  // namespace

TEST(PdfLibDeck, NumberedSlidesPrintAsAloneBesideTheirNumbersAndShareTheDecksOneDictionary) {
  // Numbers at half opacity over slides that keep their group (translucent shadows: the numbers are
  // drawn outside it) and over slides whose group goes (opaque shadows), and opaque numbers: beside
  // its number each slide prints as it does alone, the Type 3 logo that draws with the slide's
  // resources included; the deck's dictionary is in the output once, however many slides name it.
  constexpr int kSlides = 6;
  struct Case {
    const char* what;
    DeckOptions deck;
    double alpha;
  } cases[] = {
      {"translucent shadows, numbers at 50 %", {kSlides, false, 0.5, 160}, 0.5},
      {"opaque shadows, numbers at 50 %", {kSlides, false, 1, 160}, 0.5},
      {"a Type 3 logo, translucent shadows, numbers at 50 %", {kSlides, true, 0.5, 160}, 0.5},
      {"a Type 3 logo, opaque shadows, numbers at 50 %", {kSlides, true, 1, 160}, 0.5},
      {"translucent shadows, opaque numbers", {kSlides, false, 0.5, 160}, 1},
  };
  TestDir dir;
  QStringList files;  // per case: the deck, its slides numbered from the bytes, and through QPDF
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString in = dir.file(QStringLiteral("deck%1.pdf").arg(files.size()));
    ASSERT_TRUE(write_bytes(in, presentation_deck(c.deck)));
    files << in;
    for (const char* reading : {"", "qpdf"}) {
      SCOPED_TRACE(reading);
      const ReaderSwitch sw{QByteArray(reading)};
      const QString out = dir.file(QStringLiteral("numbered%1.pdf").arg(files.size()));
      numbered_slides(in, out, c.alpha);
      EXPECT_TRUE(qpdf_check(out));
      EXPECT_EQ(pdf_page_count(out), kSlides);
      EXPECT_EQ(deck_dictionaries(out, kSlides), 1);
      files << out;
    }
  }
  const std::vector<CmykPlates> p = gs_separations(files, 36);
  ASSERT_EQ(p.size(), size_t(files.size()) * kSlides) << "Ghostscript did not print every page";
  for (size_t c = 0; c < std::size(cases); ++c) {
    for (int s = 0; s < kSlides; ++s) {
      const CmykPlates& alone = p[(3 * c) * kSlides + s];
      if (cases[c].deck.type3) {
        EXPECT_NE(alone.at(40, 500), alone.at(40, 530)) << "the logo glyph, slide " << s + 1;
      }
      for (size_t reading = 1; reading <= 2; ++reading) {
        const CmykPlates& got = p[(3 * c + reading) * kSlides + s];
        // Beside the number (from 395 to 560 across, up to 50 points from the foot).
        int differ = 0, number = 0;
        std::string first;
        for (int y = 0; y < alone.h; ++y)
          for (int x = 0; x < alone.w; ++x) {
            const double xp = x * 72.0 / 36, yp = (alone.h - y) * 72.0 / 36;
            bool under = xp >= 395 && xp <= 560 && yp <= 50;
            number += under && got.px(x, y)[3] > alone.px(x, y)[3] + 40;
            // Nor at an edge of what the slide paints: Ghostscript rasterises an edge a pixel
            // otherwise once a page has transparency.
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
              under = under || alone.px(x + dx, y + dy) != alone.px(x, y);
            if (under) continue;
            bool same = true;
            for (size_t i = 0; i < 4; ++i) same = same && std::abs(alone.px(x, y)[i] - got.px(x, y)[i]) <= 3;
            if (!same && !differ++) {
              first = "at " + std::to_string(x) + "," + std::to_string(y) + ":";
              for (size_t i = 0; i < 4; ++i)
                first += " " + std::to_string(alone.px(x, y)[i]) + "/" + std::to_string(got.px(x, y)[i]);
            }
          }
        EXPECT_EQ(differ, 0) << cases[c].what << ", slide " << s + 1 << ", " << reading_name(reading == 2)
                             << ": beside the number " << first;
        EXPECT_GT(number, 10) << cases[c].what << ", slide " << s + 1 << ": the number prints";
      }
    }
  }
}

TEST(PdfLibDeck, ASlideDrawnOverAgainKeepsBothStamps) {
  // A slide stamped opaque (its group stays), finished, opened again and stamped at half opacity:
  // what was drawn first may be in the file by then, so the slide keeps its group for both, and
  // both print; in both readings.
  TestDir dir;
  const QString in = dir.file("deck.pdf");
  ASSERT_TRUE(write_bytes(in, presentation_deck({2, false, 0.5, 0})));
  for (const char* reading : {"", "qpdf"}) {
    SCOPED_TRACE(reading);
    const ReaderSwitch sw{QByteArray(reading)};
    const QString out = dir.file(QStringLiteral("twice%1.pdf").arg(*reading ? 1 : 0));
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    const int copy = pdf.ImportPDFPage(1);
    ASSERT_GT(copy, 0);
    PdfExtGState half;
    half.FillAlpha = 0.5;
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(pdf.EditPage(copy));
      if (pass == 0) {
        ASSERT_TRUE(pdf.UseShownPageSpace());
      }
      ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 24));
      if (pass == 1) {
        ASSERT_TRUE(pdf.SetExtGState(pdf.CreateExtGState(half)));
      }
      ASSERT_TRUE(pdf.SetFillColor(0, 0, 0, 1));
      ASSERT_TRUE(pdf.WriteText(400, pass ? 20 : 200, QStringLiteral("Pass %1").arg(pass + 1)));
      ASSERT_TRUE(pdf.EndPage());
    }
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    EXPECT_TRUE(qpdf_check(out));
    const CmykPlates p = gs_separations(out, 1, 36);
    ASSERT_TRUE(p.ok());
    int first = 0, second = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        const double xp = x * 72.0 / 36, yp = (p.h - y) * 72.0 / 36;
        if (xp < 395 || xp > 520) continue;
        const bool inked = p.px(x, y)[3] > 60 || p.px(x, y)[0] > 60;
        first += inked && yp > 195 && yp < 230;
        second += inked && yp > 15 && yp < 50;
      }
    EXPECT_GT(first, 10);
    EXPECT_GT(second, 10);
  }
}
