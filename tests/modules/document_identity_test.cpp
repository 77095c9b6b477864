// A job that keeps a document (its pages copied whole, drawn on or not, blank pages added) keeps
// its information dictionary and XMP metadata as they came, so that a PDF/X file stays one and the
// two still agree; a job that makes new pages of it (sheets, reworked pages) claims none of it.
#include "modules/pages/page/page.h"
#include "shared/module1.h"
#include "support/module_runs.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QDir>
#include <QLineEdit>
#include <QDirIterator>

#include <map>
#include <memory>

namespace {

const std::string kXmp =
    "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
    "<rdf:Description rdf:about='uuid:1f0e' xmlns:pdfxid='http://www.npes.org/pdfx/ns/id/'"
    " pdfxid:GTS_PDFXVersion='PDF/X-3:2002'/>\n"
    "<rdf:Description rdf:about='uuid:1f0e' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
    "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Proof (A) \xc3\xa9t\xc3\xa9</rdf:li></rdf:Alt></dc:title>"
    "</rdf:Description>\n</rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>";

// Four pages as a PostScript converter writes its PDF/X-3 output: the information dictionary in
// the trailer (its strings escaped and in PDFDocEncoding), the XMP in the catalog, an output intent.
// `info` is the body of object 2; `trailer_info` and `xmp` what the trailer's /Info and the
// catalog's /Metadata hold.
QByteArray converter_pdfx(const std::string& title, const std::string& info = "",
                            const std::string& trailer_info = "2 0 R", const std::string& xmp = "4 0 R") {
  const std::string dict =
      info.empty() ? "<<\n/Producer(PostScript converter 10.00.0)\n/CreationDate(D:20240301120000Z00'00')\n"
                     "/ModDate(D:20240301120000Z00'00')\n/Title(" +
                         title +
                         ")\n/Author(J\\. Doe)\n/Subject<FEFF00500072006F006F0066>\n/Keywords(press; proof)\n"
                         "/Creator(Layout 2.1)\n/Trapped /False\n/GTS_PDFXVersion(PDF/X-3:2002)\n>>"
                   : info;
  auto page = [](const char* content) {
    return "<</Type/Page/MediaBox [0 0 300 400]/Parent 3 0 R/Resources<</ProcSet[/PDF]>>/Contents " +
           std::string(content) + " 0 R>>";
  };
  QByteArray b = raw_pdf({
      "<</Type/Catalog/Pages 3 0 R/Metadata " + xmp + "/OutputIntents[5 0 R]>>",
      dict,
      "<</Type/Pages/Kids[7 0 R 9 0 R 11 0 R 12 0 R]/Count 4>>",
      stream(kXmp, "/Type/Metadata/Subtype/XML"),
      "<</Type/OutputIntent/S/GTS_PDFX/OutputCondition(FOGRA39)/OutputConditionIdentifier(FOGRA39)"
      "/RegistryName(http://www.color.org)/DestOutputProfile 6 0 R>>",
      stream(std::string(128, '\x11'), "/N 4"),
      page("8"),
      stream("0 0 0 1 k 20 20 100 100 re f"),
      page("10"),
      stream("1 0 0 0 k 20 20 100 100 re f"),
      page("8"),
      page("10"),
  });
  b.replace("/Root 1 0 R >>", QByteArray::fromStdString("/Root 1 0 R /Info " + trailer_info + " /ID [<1f0e><1f0e>] >>"));
  return b;
}

// Every PDF a job left in folder (a split writes a folder of them), the input apart.
QStringList pdfs_in(const QString& folder, const QString& input) {
  QStringList out;
  QDirIterator it(folder, {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    if (p != input) out << p;
  }
  out.sort();
  return out;
}

struct Identity {
  std::map<std::string, std::string> info;  // key -> value as written (strings by their bytes)
  bool has_info = false;
  std::string xmp;
  bool has_xmp = false;
};

Identity identity_of(const QString& path) {
  Identity id;
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  QPDFObjectHandle info = q.getTrailer().getKey("/Info");
  if (info.isDictionary()) {
    id.has_info = true;
    for (auto& [k, v] : info.getDictAsMap()) id.info[k] = v.isString() ? v.getStringValue() : v.unparse();
  }
  QPDFObjectHandle m = q.getRoot().getKey("/Metadata");
  if (m.isStream()) {
    id.has_xmp = true;
    id.xmp = m.getStreamData()->getSize() ? std::string(reinterpret_cast<const char*>(m.getStreamData()->getBuffer()),
                                                        m.getStreamData()->getSize())
                                          : std::string();
  }
  return id;
}

// The page window splitting a file into files of two pages each (whole-page copies).
class SplitIntoFiles final : public ModuleRun {
public:
  SplitIntoFiles() {
    if (page* old = page::existing()) delete old;
    w_ = page::instance();
    Module1::openwindows << w_->window_name();
    w_->show();
    w_->even_odd(6)->setChecked(true);
    w_->ex_pages->setText("2");
  }
  ~SplitIntoFiles() override {
    if (page* w = page::existing()) delete w;
    Module1::openwindows.clear();
  }
  void run(const QString& input) override {
    Module1::files = {input};
    w_->do_action();
  }

private:
  page* w_ = nullptr;
};

class DocumentIdentity : public ModuleRunsTest {};

TEST_F(DocumentIdentity, JobsThatKeepTheDocumentKeepItsInfoAndXmpAndNewDocumentsClaimNone) {
  const QString helper = dir.file("other.pdf");
  ASSERT_TRUE(write_bytes(helper, converter_pdfx("Other file")));
  const QByteArray input = converter_pdfx("Proof \\(A\\) \\351t\\351");
  const QString in_file = dir.file("in.pdf");
  ASSERT_TRUE(write_bytes(in_file, input));
  const Identity expected = identity_of(in_file);
  ASSERT_TRUE(expected.has_info && expected.has_xmp);
  ASSERT_EQ(expected.info.at("/Title"), "Proof (A) \xe9t\xe9");
  // Whole-page copies (turned, reordered, selected, split into files, separated, with blanks added,
  // numbered; a concatenation takes the first file's).
  // Splitting by orientation places each page as it is shown, on a page of that size: new pages.
  const QStringList keeping = {"rotate",      "page select", "split into files", "page bw",  "page reverse",
                               "page delete", "blank_page",  "add_text",         "combine"};
  const QStringList names = module_run_names() << "split into files";
  for (const QString& name : names) {
    if (name == "pdf_info" || name == "list_pdf") continue;
    SCOPED_TRACE(name.toStdString());
    std::unique_ptr<ModuleRun> run =
        name == "split into files" ? std::make_unique<SplitIntoFiles>() : module_run(name, helper);
    const QString folder = dir.file("job " + name);
    const QStringList left = run_in_folder(*run, prompts, folder, "in.pdf", input);
    const QStringList outputs = pdfs_in(folder, QDir(folder).filePath("in.pdf"));
    ASSERT_FALSE(outputs.isEmpty()) << prompts.messages().join(" | ").toStdString();
    for (const QString& out : outputs) {
      SCOPED_TRACE(out.toStdString());
      EXPECT_TRUE(qpdf_check(out));
      const Identity got = identity_of(out);
      if (keeping.contains(name)) {
        EXPECT_TRUE(got.has_info);
        EXPECT_EQ(got.info, expected.info);
        EXPECT_TRUE(got.has_xmp);
        EXPECT_EQ(got.xmp, expected.xmp);
      } else {
        EXPECT_FALSE(got.has_info);
        EXPECT_FALSE(got.has_xmp);
      }
    }
  }
}

TEST_F(DocumentIdentity, WhatIsNoInfoOrXmpIsLeftOutAndThePagesStillCopied) {
  const struct {
    const char* what;
    std::string info_body, trailer_info, xmp;
    bool info_kept, xmp_kept;
  } cases[] = {
      {"info a number", "42", "2 0 R", "4 0 R", false, true},
      {"info a stream", stream("<< /Title (x) >>"), "2 0 R", "4 0 R", false, true},
      {"info damaged", "<< /Title (Proof /Author", "2 0 R", "4 0 R", false, true},
      {"info null", "null", "2 0 R", "4 0 R", false, true},
      {"info missing", "null", "99 0 R", "4 0 R", false, true},
      // Not as the standard writes it, but readable: kept.
      {"info direct", "null", "<< /Title (Direct) /Trapped /True >>", "4 0 R", true, true},
      {"xmp missing", "", "2 0 R", "99 0 R", true, false},
      {"xmp no stream", "", "2 0 R", "5 0 R", true, false},
  };
  auto run = module_run("page reverse", QString());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = dir.file(QString("reverse ") + c.what);
    run_in_folder(*run, prompts, folder, "in.pdf", converter_pdfx("T", c.info_body, c.trailer_info, c.xmp));
    const QStringList outputs = pdfs_in(folder, QDir(folder).filePath("in.pdf"));
    ASSERT_EQ(outputs.size(), 1) << prompts.messages().join(" | ").toStdString();
    EXPECT_EQ(prompts.messages(), QStringList{"in.pdf created with pages in reverse order."});
    EXPECT_EQ(pdf_page_count(outputs[0]), 4);
    EXPECT_TRUE(qpdf_check(outputs[0]));
    const Identity got = identity_of(outputs[0]);
    EXPECT_EQ(got.has_info, c.info_kept);
    EXPECT_EQ(got.has_xmp, c.xmp_kept);
    if (c.info_kept) {
      EXPECT_EQ(got.info, identity_of(QDir(folder).filePath("in.pdf")).info);
    }
  }
}

}  // namespace
