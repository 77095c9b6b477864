// Page groups on the plates, the shapes beside the RGB one: colour content in a Gray group (it
// composites in grey on its own, every process colour a neutral grey), groups whose entries are
// references, and annotations whose own opacity makes the whole page composite in its group.
// Judged on Ghostscript's separations of each placed copy against the input page's own.
#include "support/group_pages.h"
#include "support/module_runs.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"
#include "support/separations.h"

#include "modules/imposition/single_copy/single_copy.h"
#include "modules/imposition/ups/ups.h"
#include "shared/pdf/pdflib.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <array>
#include <functional>
#include <map>

namespace {

using Inks = std::array<int, 4>;

std::string inks_text(const Inks& v) {
  return std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + " " + std::to_string(v[3]);
}

// Where a page of the fixtures paints: the C100 square alone, the M100 square over it and over
// the paper, the image's four pixels, the K100 square, the Y100 bar (points from the lower left).
struct Spot {
  const char* what;
  double x, y;
};
const Spot kSpots[] = {{"the C100 square", 25, 165},     {"M100 over C100", 60, 130}, {"M100 over the paper", 100, 90},
                       {"the image", 145, 145},          {"the image", 175, 175},     {"the K100 square", 20, 20},
                       {"the Y100 bar", 160, 35}};

// Each area the page prints alone (the inks at the spots) prints on the sheet in the same
// proportion to the C100 square's area as alone, and at least once: "" where all do.
std::string areas_differ(const CmykPlates& alone, const CmykPlates& sheet) {
  const std::map<Inks, int> want = ink_counts(alone);
  std::map<Inks, int> got = ink_counts(sheet);
  const Inks first = alone.at(kSpots[0].x, kSpots[0].y);
  const double copies = double(got[first]) / want.at(first);
  if (copies < 0.85) return "the C100 square's inks " + inks_text(first) + " print on " + std::to_string(got[first]) + " pixels";
  for (const Spot& s : kSpots) {
    const Inks inks = alone.at(s.x, s.y);
    const double ratio = got[inks] / double(want.at(inks));
    if (std::abs(ratio - copies) > 0.15 * copies)
      return std::string(s.what) + ": its inks " + inks_text(inks) + " print on " + std::to_string(got[inks]) + " pixels, " +
             std::to_string(want.at(inks)) + " alone, " + std::to_string(copies) + " copies";
  }
  return "";
}

// The page placed by the layer on a 300 x 300 sheet at 50 50, a red square painted first beneath
// it where `beneath`.
bool placed(const QString& in, const QString& out, bool beneath) {
  PdfLib pdf;
  if (pdf.OpenImportFile(in) < 0 || !pdf.CreateNewPDF(out) || !pdf.Append()) return false;
  pdf.SetPageWidth(300);
  pdf.SetPageHeight(300);
  if (beneath) pdf.SetFillColor(0.0, 1, 1, 0), pdf.Rectangle(50, 50, 200, 200, PdfLib::kFill);
  const int t = pdf.ImportPage(1);
  return t >= 0 && pdf.PlaceTemplateEx(t, 50, 50, 200, 200) && pdf.EndPage() && pdf.CloseFile();
}

// The groups of the forms drawn on the first sheet, and of the forms they draw, as text.
std::string placed_groups(const QString& path) {
  QPDF q;
  q.processFile(path.toLocal8Bit().constData());
  std::string groups;
  std::vector<QPDFObjectHandle> resources = {
      QPDFPageDocumentHelper(q).getAllPages().at(0).getObjectHandle().getKey("/Resources")};
  for (size_t i = 0; i < resources.size() && i < 20; ++i) {
    QPDFObjectHandle xobjects = resources[i].isDictionary() ? resources[i].getKey("/XObject") : QPDFObjectHandle();
    if (!xobjects.isDictionary()) continue;
    for (const std::string& key : xobjects.getKeys()) {
      QPDFObjectHandle form = xobjects.getKey(key);
      if (!form.isStream() || !form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) continue;
      if (form.getDict().hasKey("/Group")) groups += form.getDict().getKey("/Group").unparseResolved() + " ";
      resources.push_back(form.getDict().getKey("/Resources"));
    }
  }
  return groups;
}

// The separations of the first page of each file, from one run of Ghostscript.
std::vector<CmykPlates> first_pages(const QStringList& files) {
  const std::vector<CmykPlates> all = gs_separations(files, 36);
  std::vector<CmykPlates> first;
  size_t at = 0;
  for (const QString& f : files) {
    const int pages = pdf_page_count(f);
    if (pages < 1 || at + size_t(pages) > all.size()) return {};
    first.push_back(all[at]);
    at += size_t(pages);
  }
  return first;
}

const std::string kGray = "<< /Type /Group /S /Transparency /I true /CS /DeviceGray >>";

class GreyGroupsPrint : public ModuleRunsTest {};

}  // namespace

TEST_F(GreyGroupsPrint, ColourInAGrayGroupPrintsInGreyAsAloneInEveryPlacingJob) {
  // On its own the page composites in grey: the C100 square, the multiplied M100 and the RGB image
  // print as neutral greys, the translucent bar over the paper a lighter one. Every copy prints them
  // so on every plate; a CMYK group keeps its colours.
  struct Case {
    const char* what;
    Producer producer;
    std::string group;
    std::vector<std::string> more;
  } cases[] = {
      {"cairo, DeviceGray", Producer::kCairo, kGray, {}},
      {"PyMuPDF, DeviceGray by reference", Producer::kPyMuPdf, "<< /S /Transparency /CS 20 0 R >>", {"/DeviceGray"}},
      {"pdfLaTeX, DeviceGray", Producer::kPdfLatex, "<< /S /Transparency /I true /CS /DeviceGray >>", {}},
      {"pdfLaTeX, CalGray by reference", Producer::kPdfLatex, "<< /S /Transparency /I true /CS 20 0 R >>",
       {"[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]"}},
      {"cairo, a CMYK group", Producer::kCairo, "<< /Type /Group /S /Transparency /I true /CS /DeviceCMYK >>", {}},
      {"PyMuPDF, a one-component ICC profile", Producer::kPyMuPdf, "<< /S /Transparency /CS [/ICCBased 20 0 R] >>", {}},
  };
  // Ghostscript's own grey profile, as the file's.
  const QByteArray icc = ghostscript_profile(QStringLiteral("default_gray.icc"));
  ASSERT_FALSE(icc.isEmpty()) << "Ghostscript's grey profile is not installed";
  cases[std::size(cases) - 1].more = {"<< /N 1 /Length " + std::to_string(icc.size()) + " >>\nstream\n" +
                                      icc.toStdString() + "\nendstream"};
  // The sheet's centre lines at the gutter of 0 lie half under the copies on their shared edges.
  struct Job {
    const char *run, *what;
    std::function<void(QWidget*)> extra;
  };
  const std::vector<Job> jobs = {
      {"ups", "ups", with<ups>([](ups* w) { w->cut_marks->setChecked(true); })},
      {"ups", "ups with centre lines on the copies' edges", with<ups>([](ups* w) {
         w->cut_marks->setChecked(true);
         w->sheet_centre->setChecked(true);
       })},
      {"single_copy", "single_copy", with<single_copy>([](single_copy* w) { w->cut_marks->setChecked(true); })},
  };
  // Every page alone and every sheet, judged at the end from one run of Ghostscript.
  QStringList files;
  struct Sheet {
    std::string how;
    int alone, sheet;  // indexes of the files
  };
  std::vector<Sheet> sheets;
  std::vector<int> alone_of;  // by case
  const QString own = dir.file("own.pdf");
  for (const Case& c : cases) {
    const QByteArray page = colour_pages(c.producer, c.group, true, c.more);
    const int alone = int(files.size());
    alone_of.push_back(alone);
    files << dir.file(QStringLiteral("alone%1.pdf").arg(alone));
    ASSERT_TRUE(write_bytes(files.back(), page));
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch reading(reader);
      for (const Job& job : jobs) {
        const std::string how = std::string(c.what) + ", " + job.what + (reader.isNull() ? "" : ", through QPDF");
        ASSERT_TRUE(write_bytes(own, page));
        auto run = module_run(QString::fromLatin1(job.run), own, job.extra);
        ASSERT_TRUE(run) << job.what;
        const QStringList left = run_in_folder(*run, prompts, dir.file("job"), "page.pdf", page);
        ASSERT_EQ(left.size(), 1) << how;
        EXPECT_TRUE(qpdf_check(left[0])) << how;
        sheets.push_back(Sheet{how, alone, int(files.size())});
        files << dir.file(QStringLiteral("sheet%1.pdf").arg(files.size()));
        ASSERT_TRUE(QFile::copy(left[0], files.back()));
      }
    }
  }
  const std::vector<CmykPlates> plates = first_pages(files);
  ASSERT_EQ(plates.size(), size_t(files.size())) << "Ghostscript did not print every file";
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The page alone: grey where its group is Gray, cyan in CMYK.
    const Inks cyan = plates[size_t(alone_of[i])].at(kSpots[0].x, kSpots[0].y);
    if (cases[i].group.find("DeviceCMYK") != std::string::npos)
      EXPECT_EQ(cyan, (Inks{255, 0, 0, 0})) << cases[i].what;
    else
      EXPECT_TRUE(cyan[0] < 200 && std::abs(cyan[0] - cyan[1]) < 40 && cyan[1] > 40)
          << cases[i].what << ": " << inks_text(cyan);
  }
  for (const Sheet& s : sheets)
    EXPECT_EQ(areas_differ(plates[size_t(s.alone)], plates[size_t(s.sheet)]), "") << s.how;
}

TEST_F(GreyGroupsPrint, TheNeighboursOfAGrayGroupKeepTheirPlates) {
  // The same page without transparency: no group, each colour as drawn, K100 as black alone. A
  // sheet that paints beneath the page: the page in its own grey group, the red showing between
  // its squares.
  struct Run {
    std::string how;
    int plain, opaque, alone, filled;  // indexes of the files
  };
  std::vector<Run> runs;
  QStringList files;
  auto next = [&](const char* name) {
    files << dir.file(QStringLiteral("%1%2.pdf").arg(name).arg(files.size()));
    return int(files.size()) - 1;
  };
  for (const Producer producer : {Producer::kCairo, Producer::kPdfLatex}) {
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch reading(reader);
      Run r;
      r.how = std::string(producer == Producer::kCairo ? "cairo" : "pdfLaTeX") + (reader.isNull() ? "" : ", through QPDF");
      r.plain = next("plain");
      ASSERT_TRUE(write_bytes(files[r.plain], colour_pages(producer, kGray, false)));
      r.opaque = next("opaque");
      ASSERT_TRUE(placed(files[r.plain], files[r.opaque], false));
      EXPECT_EQ(placed_groups(files[r.opaque]), "") << r.how;
      r.alone = next("alone");
      ASSERT_TRUE(write_bytes(files[r.alone], colour_pages(producer, kGray, true)));
      r.filled = next("filled");
      ASSERT_TRUE(placed(files[r.alone], files[r.filled], true));
      EXPECT_TRUE(qpdf_check(files[r.filled])) << r.how;
      const std::string groups = placed_groups(files[r.filled]);
      EXPECT_TRUE(groups.find("/DeviceGray") != std::string::npos && groups.find("/I true") != std::string::npos &&
                  groups.find("/DeviceCMYK") == std::string::npos)
          << r.how << ": " << groups;
      runs.push_back(r);
    }
  }
  const std::vector<CmykPlates> p = first_pages(files);
  ASSERT_EQ(p.size(), size_t(files.size())) << "Ghostscript did not print every file";
  for (const Run& r : runs) {
    const CmykPlates &plain = p[size_t(r.plain)], &alone = p[size_t(r.alone)], &filled = p[size_t(r.filled)];
    EXPECT_EQ(plain.at(kSpots[0].x, kSpots[0].y), (Inks{255, 0, 0, 0})) << "the opaque page alone";
    std::string first;
    EXPECT_EQ(plates_differ(plain, p[size_t(r.opaque)], 25, 25, 3, &first), 0) << r.how << ", opaque: " << first;
    EXPECT_EQ(p[size_t(r.opaque)].at(50 + 20, 50 + 20), (Inks{0, 0, 0, 255})) << r.how << ": K100 alone";
    for (const Spot& s : {kSpots[0], kSpots[1], kSpots[3], kSpots[5]})
      EXPECT_EQ(filled.at(50 + s.x, 50 + s.y), alone.at(s.x, s.y)) << r.how << ", over red: " << s.what;
    EXPECT_EQ(filled.at(50 + 120, 50 + 90), (Inks{0, 255, 255, 0})) << r.how << ": the red between the squares";
  }
}

TEST_F(GreyGroupsPrint, AnAnnotationsOwnOpacityCountsAsThePagesTransparency) {
  // Ghostscript composites the whole page in its RGB group where a printing stamp has an opacity or
  // blend mode of its own (K100 then prints in four inks); the same stamp without one, at opacity
  // 1, or with its blend given as an array (which it heeds not), leaves the page's inks pure. Each
  // placed copy prints as its page alone.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/CA 0.5", true},           {"/ca 0.4", true}, {"/BM /Multiply", true},
      {"/CA 7 0 R", true},         {"", false},       {"/CA 1 /BM /Normal", false},
      {"/BM [/Multiply]", false}, {"/BM [/Multiply /Normal]", false}, {"/BM 8 0 R", true}};
  QStringList files;
  for (const auto& [own, blends] : cases) {
    files << dir.file(QStringLiteral("in%1.pdf").arg(files.size()));
    const QString in = files.back();
    // An opacity and a blend by reference: in objects of their own.
    ASSERT_TRUE(write_bytes(in, stamped_page(own, {"0.5", "/Multiply"})));
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch reading(reader);
      files << dir.file(QStringLiteral("sheet%1.pdf").arg(files.size()));
      ASSERT_TRUE(placed(in, files.back(), false));
      EXPECT_TRUE(qpdf_check(files.back())) << own;
    }
  }
  const std::vector<CmykPlates> p = first_pages(files);
  ASSERT_EQ(p.size(), size_t(files.size())) << "Ghostscript did not print every file";
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& [own, blends] = cases[i];
    const CmykPlates& alone = p[3 * i];
    EXPECT_EQ(alone.at(20, 20) != (Inks{0, 0, 0, 255}), blends) << own << ": the page alone";
    for (size_t reading = 0; reading < 2; ++reading) {
      std::string first;
      EXPECT_EQ(plates_differ(alone, p[3 * i + 1 + reading], 25, 25, 4, &first), 0)
          << "a stamp with '" << own << "'" << (reading ? ", through QPDF" : "") << ": " << first;
    }
  }
}

TEST_F(GreyGroupsPrint, AGroupsSubtypeAndSpaceByReferencePrintAsTheDirectForm) {
  // A cairo page with translucency over the paper, in groups whose /S, /CS or both are references
  // (to a name, an array), each beside its direct form: the same plates, as on its own.
  struct Case {
    const char* what;
    std::string direct, referenced;
    std::vector<std::string> more;
  } cases[] = {
      {"/S by reference, RGB", "<< /S /Transparency /CS /DeviceRGB >>", "<< /S 20 0 R /CS /DeviceRGB >>", {"/Transparency"}},
      {"/CS by reference, RGB", "<< /S /Transparency /CS /DeviceRGB >>", "<< /S /Transparency /CS 20 0 R >>", {"/DeviceRGB"}},
      {"both by reference, Gray", kGray, "<< /Type /Group /S 20 0 R /I true /CS 21 0 R >>",
       {"/Transparency", "/DeviceGray"}},
      {"/CS an array by reference", "<< /S /Transparency /CS [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >>",
       "<< /S /Transparency /CS 20 0 R >>", {"[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]"}},
      {"/S by reference, CMYK", "<< /S /Transparency /CS /DeviceCMYK >>", "<< /S 20 0 R /CS /DeviceCMYK >>",
       {"/Transparency"}},
  };
  // For each case: the direct form alone and placed, the referenced form alone and placed in each
  // reading.
  QStringList files;
  auto next = [&]() {
    files << dir.file(QStringLiteral("f%1.pdf").arg(files.size()));
    return files.back();
  };
  for (const Case& c : cases) {
    const QString direct = next();
    ASSERT_TRUE(write_bytes(direct, colour_pages(Producer::kCairo, c.direct, true)));
    ASSERT_TRUE(placed(direct, next(), false));
    const QString referenced = next();
    ASSERT_TRUE(write_bytes(referenced, colour_pages(Producer::kCairo, c.referenced, true, c.more)));
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch reading(reader);
      ASSERT_TRUE(placed(referenced, next(), false));
      EXPECT_TRUE(qpdf_check(files.back())) << c.what;
    }
  }
  const std::vector<CmykPlates> p = first_pages(files);
  ASSERT_EQ(p.size(), size_t(files.size())) << "Ghostscript did not print every file";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const CmykPlates &alone = p[5 * i], &direct = p[5 * i + 1];
    std::string first;
    EXPECT_EQ(plates_differ(alone, p[5 * i + 2], 0, 0, 0, &first), 0)
        << cases[i].what << ": Ghostscript reads the two forms alike: " << first;
    EXPECT_EQ(plates_differ(alone, direct, 25, 25, 3, &first), 0) << cases[i].what << ", the direct form: " << first;
    for (size_t reading = 0; reading < 2; ++reading) {
      const CmykPlates& got = p[5 * i + 3 + reading];
      const std::string how = std::string(cases[i].what) + (reading ? ", through QPDF" : "");
      EXPECT_TRUE(got.data == direct.data) << how << ": the sheet differs from the direct form's";
      EXPECT_EQ(plates_differ(alone, got, 25, 25, 3, &first), 0) << how << ": " << first;
    }
  }
}
