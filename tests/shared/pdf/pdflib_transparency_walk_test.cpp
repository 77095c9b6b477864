// Whether a page uses transparency is told once for what pages share: a font, a form, a resource
// category dictionary read for the first page is not read again for the next, and the verdict of
// every page is what it is on its own, whichever pages came before it. Both readings.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "support/pdf_fixtures.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kGroup = " /Group << /S /Transparency /I true /CS /DeviceRGB >>";

std::string form(const std::string& dict, const std::string& data = "0 0 10 10 re f") {
  return stream(data, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] " + dict);
}

// A file of pages made of `objects` (numbered from 3 on, after the catalog and the page list): page
// i's resources are resources[i] (a reference or a dictionary), its group an RGB one.
std::vector<std::string> paged(const std::vector<std::string>& resources, const std::vector<std::string>& objects) {
  const int first_page = 3 + static_cast<int>(objects.size());
  std::string kids;
  for (size_t i = 0; i < resources.size(); ++i) kids += std::to_string(first_page + 2 * static_cast<int>(i)) + " 0 R ";
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(resources.size()) + " >>"};
  objs.insert(objs.end(), objects.begin(), objects.end());
  for (size_t i = 0; i < resources.size(); ++i) {
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources " + resources[i] +
                   " /Contents " + std::to_string(first_page + 2 * static_cast<int>(i) + 1) + " 0 R" + kGroup + " >>");
    objs.push_back(stream("0 0 0 1 k 10 10 50 50 re f"));
  }
  return objs;
}

// The same file with its objects in object streams, as pdfTeX writes them.
bool packed(const QString& from, const QString& to) {
  QPDF q;
  q.processFile(from.toLocal8Bit().constData());
  const QByteArray name = to.toLocal8Bit();
  QPDFWriter w(q, name.constData());
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  return true;
}

// Each page of in placed on a sheet of its own; for each sheet whether the placed page carries a
// group.
std::vector<bool> carried(const QString& in, const QString& out) {
  PdfLib pdf;
  if (pdf.OpenImportFile(in) < 0 || !pdf.CreateNewPDF(out)) return {};
  const int pages = pdf.GetInPageCount();
  for (int p = 1; p <= pages; ++p) {
    if (!pdf.Append()) return {};
    pdf.SetPageWidth(200);
    pdf.SetPageHeight(200);
    const int t = pdf.ImportPage(p);
    if (t < 0 || !pdf.PlaceTemplateEx(t, 50, 50, 100, 100) || !pdf.EndPage()) return {};
  }
  if (!pdf.CloseFile()) return {};
  QPDF q;
  q.processFile(out.toLocal8Bit().constData());
  std::vector<bool> groups;
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(q).getAllPages()) {
    QPDFObjectHandle xobjects = page.getObjectHandle().getKey("/Resources").getKey("/XObject");
    bool group = false;
    for (const std::string& key : xobjects.getKeys())
      group = group || xobjects.getKey(key).getDict().hasKey("/Group");
    groups.push_back(group);
  }
  return groups;
}

// Objects the walk read while placing every page of in.
unsigned long long reads_placing(const QString& in, const QString& out) {
  const unsigned long long before = pdfimpl::read_counts().transparency_reads;
  EXPECT_FALSE(carried(in, out).empty());
  return pdfimpl::read_counts().transparency_reads - before;
}

const char* reading(const QByteArray& r) { return reading_name(!r.isNull()); }

}  // namespace

TEST(TransparencyWalk, SharedFontsAndFormsAreReadOnceAFile) {
  // Six shared TrueType fonts (224 widths each), a shared form with resources of its own, a shared
  // Type 3 font whose glyphs use an opaque ExtGState; pages as an office suite writes them
  // (resources in each page) and as pdfTeX does (a resource dictionary object a page).
  std::string widths = "[";
  for (int i = 0; i < 224; ++i) widths += std::to_string(300 + i) + " ";
  widths += "]";
  std::vector<std::string> objects;
  std::string fonts;
  for (int f = 0; f < 6; ++f) {
    objects.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /F" + std::to_string(f) +
                      " /FirstChar 0 /LastChar 223 /Widths " + widths + " >>");
    fonts += "/F" + std::to_string(f) + " " + std::to_string(3 + f) + " 0 R ";
  }
  objects.push_back("<< /Type /Font /Subtype /Type3 /Resources << /ExtGState << /G 10 0 R >> >> >>");  // 9
  objects.push_back("<< /CA 1 /ca 1 >>");                                                               // 10
  objects.push_back(form("/Resources << /Font << /T 9 0 R >> >>"));                                     // 11
  const std::string shared = "/Font << " + fonts + "/T3 9 0 R >> /XObject << /Fm 11 0 R >>";
  TestDir dir;
  for (const bool object_streams : {false, true}) {
    for (const bool direct : {true, false}) {
      // One page, then thirty: the pages after the first read only what is their own (through QPDF
      // a resource dictionary object a page; from the bytes not even that, as they are written alike).
      for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
        ReaderSwitch switched(reader);
        unsigned long long reads[2] = {0, 0};
        for (const int pages : {1, 30}) {
          std::vector<std::string> resources, objs = objects;
          for (int p = 0; p < pages; ++p) {
            if (direct) {
              resources.push_back("<< " + shared + " >>");
            } else {
              resources.push_back(std::to_string(3 + static_cast<int>(objs.size())) + " 0 R");
              objs.push_back("<< " + shared + " >>");
            }
          }
          const QString plain = dir.file("plain.pdf"), in = object_streams ? dir.file("in.pdf") : plain;
          ASSERT_TRUE(write_raw_pdf(plain, paged(resources, objs)));
          if (object_streams) {
            ASSERT_TRUE(packed(plain, in));
          }
          const std::vector<bool> got = carried(in, dir.file("out.pdf"));
          ASSERT_EQ(got.size(), static_cast<size_t>(pages));
          for (bool g : got) EXPECT_FALSE(g) << "an opaque page carries its group";
          reads[pages == 1 ? 0 : 1] = reads_placing(in, dir.file("out.pdf"));
        }
        const std::string where = std::string(direct ? "resources in the page" : "a resource dictionary a page") +
                                  (object_streams ? ", object streams, " : ", ") + reading(reader);
        // The six fonts, the Type 3 font, its ExtGState, the form (and the page's resource
        // dictionary when it is an object): a dozen at most for the first page.
        EXPECT_LE(reads[0], 12u) << where;
        EXPECT_GE(reads[0], 9u) << where;
        EXPECT_EQ(reads[1], reads[0] + (!direct && !reader.isNull() ? 29 : 0))
            << where << ": what later pages share was read again";
      }
    }
  }
}

TEST(TransparencyWalk, StopsAtThePagesOwnTransparencyBeforeItsFonts) {
  // A page whose own ExtGState is translucent, naming a shared dictionary of 2,000 fonts: the
  // fonts are not read. Beside it the same page opaque, whose fonts are read (once).
  std::vector<std::string> objects;
  std::string fonts;
  for (int f = 0; f < 2000; ++f) fonts += "/F" + std::to_string(f) + " " + std::to_string(4 + f) + " 0 R ";
  objects.push_back("<< " + fonts + ">>");  // 3
  for (int f = 0; f < 2000; ++f) objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  TestDir dir;
  for (const char* ca : {"0.5", "1"}) {
    const QString in = dir.file("in.pdf");
    ASSERT_TRUE(write_raw_pdf(in, paged({"<< /Font 3 0 R /ExtGState << /G << /ca " + std::string(ca) + " >> >> >>",
                                         "<< /Font 3 0 R >>"},
                                        objects)));
    const bool translucent = std::string(ca) == "0.5";
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch switched(reader);
      const unsigned long long before = pdfimpl::read_counts().transparency_reads;
      const std::vector<bool> got = carried(in, dir.file("out.pdf"));
      const unsigned long long n = pdfimpl::read_counts().transparency_reads - before;
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[0], translucent) << reading(reader);
      EXPECT_FALSE(got[1]) << reading(reader);
      // Translucent: the second page reads the 2,000 fonts once; opaque: the first page does, and the
      // second reads nothing again.
      EXPECT_EQ(n, 2001u) << ca << ", " << reading(reader);
    }
  }
}

TEST(TransparencyWalk, EachPagesVerdictIsItsOwnWhateverCameBefore) {
  // Pages sharing objects in turn, each verdict the one the page has alone.
  const std::vector<std::string> objects = {
      "<< /Type /Font /Subtype /Type3 /Resources 4 0 R >>",         // 3: a Type 3 font, translucent glyphs
      "<< /ExtGState << /G << /ca 0.2 >> >> >>",                    // 4
      "<< /F1 6 0 R >>",                                            // 5: a shared font dictionary, opaque
      "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>",      // 6
      form("/Group << /S /Transparency >>"),                        // 7: a form with a group
      form("/Resources << /Font 5 0 R /XObject << /Me 8 0 R >> >>"),  // 8: draws itself, opaque
      form("/Resources << /XObject << /B 10 0 R >> >>"),            // 9: A -> B
      form("/Resources << /XObject << /A 9 0 R >> /ExtGState << /G << /BM /Multiply >> >> >>"),  // 10: B -> A, blends
      "<< /F9 12 0 R >>",                                           // 11: fonts never read before page 12
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",   // 12
      form("/Group << /S 14 0 R >>"),                               // 13: a group's /S by reference
      "/Transparency",                                              // 14
  };
  struct Page {
    const char* what;
    std::string resources;
    bool carried;
  };
  const std::vector<Page> pages = {
      {"a shared Type 3 font with a translucent ExtGState", "<< /Font << /T3 3 0 R >> >>", true},
      {"the same font again", "<< /Font << /X 3 0 R >> >>", true},
      {"a shared opaque font dictionary", "<< /Font 5 0 R >>", false},
      {"the same fonts and a translucent ExtGState of its own", "<< /Font 5 0 R /ExtGState << /A << /CA 0.5 >> >> >>", true},
      {"the same fonts again", "<< /Font 5 0 R >>", false},
      {"a shared form with a group", "<< /XObject << /Fm 7 0 R >> >>", true},
      {"the same form again", "<< /XObject << /Other 7 0 R >> >>", true},
      {"a form that draws itself over the shared fonts", "<< /XObject << /Fm 8 0 R >> >>", false},
      {"a form whose form draws it back, and blends", "<< /XObject << /A 9 0 R >> >>", true},
      {"that second form alone", "<< /XObject << /B 10 0 R >> >>", true},
      {"fonts met first beside transparency found before them",
       "<< /Font 11 0 R /ExtGState << /A << /ca 0.1 >> >> >>", true},
      {"those fonts alone", "<< /Font 11 0 R >>", false},
      {"a form whose group's /S is a reference", "<< /XObject << /Fm 13 0 R >> >>", true},
      {"the Type 3 font through a form's resources", "<< /XObject << /Fm 8 0 R /F2 15 0 R >> >>", true},
      // A form read before the transparent form it draws, found entered already: it is not told
      // free of transparency for the next page (either order of the two).
      {"a form with a group beside a form that draws it", "<< /XObject << /A 16 0 R /B 17 0 R >> >>", true},
      {"the drawing form alone", "<< /XObject << /B 17 0 R >> >>", true},
      {"the same, named the other way round", "<< /XObject << /A 19 0 R /B 18 0 R >> >>", true},
      {"that drawing form alone", "<< /XObject << /A 19 0 R >> >>", true},
      // Resource dictionary objects that are written alike up to a string holding ">>".
      {"a resource dictionary object, opaque", "20 0 R", false},
      {"one written alike up to its string, translucent", "21 0 R", true},
  };
  std::vector<std::string> objs = objects;
  objs.push_back(form("/Resources << /Font << /T 3 0 R >> >>"));  // 15
  objs.push_back(form("/Group << /S /Transparency /CS /DeviceRGB >>"));  // 16
  objs.push_back(form("/Resources << /XObject << /T 16 0 R >> >>"));    // 17
  objs.push_back(form("/Group << /S /Transparency /CS /DeviceRGB >>"));  // 18
  objs.push_back(form("/Resources << /XObject << /T 18 0 R >> >>"));    // 19
  objs.push_back("<< /Note (a >> b \\) >>) % >>\n /Font 5 0 R >>");        // 20
  objs.push_back("<< /Note (a >> b \\) >>) % >>\n /ExtGState << /G << /ca 0.5 >> >> >>");  // 21
  std::vector<std::string> resources;
  for (const Page& p : pages) resources.push_back(p.resources);
  TestDir dir;
  const QString plain = dir.file("plain.pdf"), packed_in = dir.file("packed.pdf");
  ASSERT_TRUE(write_raw_pdf(plain, paged(resources, objs)));
  ASSERT_TRUE(packed(plain, packed_in));
  for (const QString& in : {plain, packed_in}) {
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch switched(reader);
      const std::vector<bool> got = carried(in, dir.file("out.pdf"));
      ASSERT_EQ(got.size(), pages.size()) << reading(reader);
      for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(got[i], pages[i].carried) << "page " << i + 1 << ", " << pages[i].what << ", " << reading(reader)
                                            << (in == plain ? "" : ", object streams");
      // Each page alone: the same verdict.
      for (size_t i = 0; i < pages.size(); ++i) {
        const QString one = dir.file("one.pdf");
        ASSERT_TRUE(write_raw_pdf(one, paged({pages[i].resources}, objs)));
        const std::vector<bool> alone = carried(one, dir.file("out.pdf"));
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(alone[0], got[i]) << "page " << i + 1 << " alone, " << pages[i].what << ", " << reading(reader);
      }
    }
  }
}
