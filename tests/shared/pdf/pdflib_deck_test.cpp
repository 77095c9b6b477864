// A deck as presentation suites write it: every slide names the deck's one resource dictionary.
// Placed slides print as they do alone, the output holds that dictionary once for all the forms
// made from the slides, and what it is is read once a file, not once a slide.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib_impl.h"
#include "support/deck_pdfs.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"
#include "support/separations.h"
#include "support/temp_dir.h"

#include <string>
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
