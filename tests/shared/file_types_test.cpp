/*
 * Checks the table of file types: the type names joined with semicolons, the filter strings for
 * file dialogs, and the test of whether a path fits such a list of types. Filters spell each
 * extension in lower and upper case, while accepts ignores case altogether.
 */
#include "shared/file_types.h"

#include <gtest/gtest.h>

TEST(FileTypes, NamesExtensionsAndFilters) {
  EXPECT_EQ(FileTypes1::All(), "application/pdf;text/plain;template;script;image/jpeg");
  EXPECT_EQ(FileTypes1::Pdf().mac_type, "PDF ");
  EXPECT_EQ(FileTypes1::Text().extensions.size(), 17);
  EXPECT_EQ(FileTypes1::pdf_filter(), "PDF files (*.pdf *.PDF)");
  EXPECT_EQ(FileTypes1::script_filter(), "Scripts (*.sts *.STS)");
  EXPECT_TRUE(FileTypes1::script_import_filter().startsWith("Scripts (*.sts *.STS)"));
  EXPECT_TRUE(FileTypes1::all_filter().startsWith("All supported files (*.pdf *.PDF *.asc *.ASC"));
  EXPECT_TRUE(FileTypes1::all_filter().contains("*.stp *.STP *.sts *.STS *.jfif"));
}

TEST(FileTypes, MatchingByExtension) {
  // The extension needs its dot, so "/x/pdf" is refused. Script and template files do not pass as
  // text/plain; their own types must be in the list. With several types, one match is enough.
  const struct { const char* filter; const char* path; bool accepted; } cases[] = {
      {"application/pdf", "/x/job.pdf", true},
      {"application/pdf", "/x/JOB.PDF", true},
      {"application/pdf", "/x/photo.jpg", false},
      {"application/pdf", "/x/pdf", false},
      {"application/pdf;image/jpeg", "/x/photo.JPEG", true},
      {"text/plain", "/x/data.txt", true},
      {"text/plain", "/x/data.asc", true},
      {"text/plain", "/x/a.sts", false},
      {"text/plain", "/x/a.stp", false},
      {"script", "/x/a.sts", true},
      {"application/pdf;text/plain;template;script;image/jpeg", "/x/a.stp", true},
      {"application/pdf;text/plain;template;script;image/jpeg", "/x/a.doc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileTypes1::accepts(c.filter, c.path), c.accepted) << c.filter << " " << c.path;
}
