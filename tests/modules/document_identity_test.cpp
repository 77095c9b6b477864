// A job that keeps a document (its pages copied whole, drawn on or not, blank pages added) keeps
// its information dictionary and XMP metadata as they came, so that a PDF/X file stays one and the
// two still agree; a job that makes new pages of it (sheets, reworked pages) claims none of it.
#include "modules/pages/blank_page/blank_page.h"
#include "modules/pages/combine/combine.h"
#include "modules/pages/page/page.h"
#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "support/module_runs.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <optional>
#include <vector>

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
                               "page delete", "blank_page",  "add_text",         "add_text translucent",
                               "combine"};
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

// ---- PDF/X and PDF/A claims

// An XMP packet as layout programs and office suites write one: `descriptions` (the producer's own
// rdf:Description elements), then the title.
std::string xmp_packet(const std::string& descriptions, const std::string& title) {
  return "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n" +
         descriptions +
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
         "<rdf:li xml:lang='x-default'>" +
         title + "</rdf:li></rdf:Alt></dc:title></rdf:Description>\n</rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>";
}

// What a producer writes of a PDF/X or PDF/A file's identity.
struct Producer {
  std::string info;         // /Info entries beside the title
  std::string xmp;          // its rdf:Description elements ("" none; "broken": a packet no XML reader reads)
  std::string intent;       // the output intent's entries, its profile apart ("" no intent)
  std::string profile;      // the profile's bytes
  std::string colour = "0 0 0 1 k";  // what the pages paint with
  std::string profile_filter = "";   // the profile stream's /Filter entry, as written
};

const std::string kFogra39 =
    "/Type/OutputIntent/S/GTS_PDFX/OutputCondition(Coated FOGRA39)/OutputConditionIdentifier(FOGRA39)"
    "/RegistryName(http://www.color.org)/Info(Coated FOGRA39 \\(ISO 12647-2:2004\\))";
const std::string kFogra39Profile = std::string(96, '\x39') + "acspAPPL";
// A layout program's PDF/X-3: the version and /Trapped in /Info, the identification as an attribute.
const Producer kLayoutX3{
    "/GTS_PDFXVersion(PDF/X-3:2002)/Trapped/False/Creator(Layout 1.6)",
    "<rdf:Description rdf:about='' xmlns:pdfxid='http://www.npes.org/pdfx/ns/id/' "
    "pdfxid:GTS_PDFXVersion='PDF/X-3:2002'/>\n"
    "<rdf:Description rdf:about='' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'><pdf:Producer>Layout 1.6</pdf:Producer>"
    "<pdf:Trapped>False</pdf:Trapped></rdf:Description>\n",
    kFogra39, kFogra39Profile};
Producer with_intent(Producer p, const std::string& intent, const std::string& profile) {
  p.intent = intent;
  p.profile = profile;
  return p;
}
const Producer kLayoutX3Fogra51 = with_intent(
    kLayoutX3,
    "/Type/OutputIntent/S/GTS_PDFX/OutputCondition(PSO Coated v3)/OutputConditionIdentifier(FOGRA51)"
    "/RegistryName(http://www.color.org)",
    std::string(96, '\x51') + "acspAPPL");
// A PostScript converter's PDF/X-1a: version and conformance in /Info and as XMP elements (beside
// a key of the same schema that is no claim).
const Producer kConverterX1a{
    "/GTS_PDFXVersion(PDF/X-1:2001)/GTS_PDFXConformance(PDF/X-1a:2001)/Trapped/False/Producer(PS converter 10.0)",
    "<rdf:Description rdf:about=\"\" xmlns:pdfx=\"http://ns.adobe.com/pdfx/1.3/\">\n"
    "<pdfx:GTS_PDFXVersion>PDF/X-1:2001</pdfx:GTS_PDFXVersion>\n"
    "<pdfx:GTS_PDFXConformance>PDF/X-1a:2001</pdfx:GTS_PDFXConformance>\n"
    "<pdfx:Company>Print House</pdfx:Company>\n</rdf:Description>\n",
    kFogra39, kFogra39Profile};
// An office suite's PDF/A-2B: nothing of it in /Info, an sRGB intent, RGB pages.
const Producer kOfficeA2b{
    "/Producer(Office 7.5)",
    "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
    "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance></rdf:Description>\n",
    "/Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB IEC61966-2.1)/Info(sRGB IEC61966-2.1)",
    std::string(96, '\x03') + "acspMSFT", "0.2 0.4 0.8 rg"};
const Producer kPlainRgb{"/Producer(Office 7.5)", "", "", "", "0.2 0.4 0.8 rg"};

// A file of the producer's, its pages as `pages` give their entries (boxes, /Rotate). xmp_flate:
// its XMP compressed, as some producers write it; packed: rewritten with object streams.
QByteArray produced(const Producer& p, const std::string& title, const std::vector<std::string>& pages,
                    bool xmp_flate = false, bool packed = false) {
  std::string packet = p.xmp == "broken" ? xmp_packet("<rdf:Description rdf:about=''>\n", title) : xmp_packet(p.xmp, title);
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(7 + 2 * i) + " 0 R ";
  std::vector<std::string> objs = {
      "<</Type/Catalog/Pages 3 0 R" + std::string(p.xmp.empty() ? "" : "/Metadata 4 0 R") +
          (p.intent.empty() ? "" : "/OutputIntents[5 0 R]") + ">>",
      "<</Title(" + title + ")" + p.info + "/CreationDate(D:20240301120000Z)>>",
      "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages.size()) + ">>",
      xmp_flate ? stream(qCompress(QByteArray::fromStdString(packet)).mid(4).toStdString(),
                         "/Type/Metadata/Subtype/XML/Filter/FlateDecode")
                : stream(packet, "/Type/Metadata/Subtype/XML"),
      "<<" + p.intent + "/DestOutputProfile 6 0 R>>",
      stream(p.profile, (p.colour[p.colour.size() - 1] == 'k' ? "/N 4" : "/N 3") + p.profile_filter),
  };
  for (size_t i = 0; i < pages.size(); ++i) {
    objs.push_back("<</Type/Page/Parent 3 0 R" + pages[i] + "/Resources<<>>/Contents " + std::to_string(8 + 2 * i) +
                   " 0 R>>");
    objs.push_back(stream(p.colour + " 20 20 100 100 re f"));
  }
  QByteArray b = raw_pdf(objs);
  b.replace("/Root 1 0 R >>", "/Root 1 0 R /Info 2 0 R /ID [<5eed><5eed>] >>");
  if (!packed) return b;
  QPDF q;
  q.processMemoryFile("produced", b.constData(), static_cast<size_t>(b.size()));
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  std::shared_ptr<Buffer> out = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), static_cast<qsizetype>(out->getSize()));
}

const std::vector<std::string> kTwoPages = {"/MediaBox[0 0 320 420]/TrimBox[10 10 310 410]",
                                            "/MediaBox[0 0 320 420]/TrimBox[10 10 310 410]"};

struct Intent {
  std::string kind, condition;
  size_t profile = 0;
  bool operator==(const Intent&) const = default;
};
std::vector<Intent> intents_of(const QString& path) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  std::vector<Intent> out;
  QPDFObjectHandle list = q.getRoot().getKey("/OutputIntents");
  if (!list.isArray()) return out;
  for (QPDFObjectHandle i : list.aitems()) {
    QPDFObjectHandle profile = i.getKey("/DestOutputProfile");
    out.push_back({i.getKey("/S").isName() ? i.getKey("/S").getName() : "",
                   i.getKey("/OutputConditionIdentifier").isString() ? i.getKey("/OutputConditionIdentifier").getUTF8Value() : "",
                   profile.isStream() ? profile.getStreamData(qpdf_dl_generalized)->getSize() : 0});
  }
  return out;
}

bool well_formed_xml(const std::string& x) {
  QXmlStreamReader r(QByteArray::fromStdString(x));
  while (!r.atEnd()) r.readNext();
  return !r.hasError();
}

// Two files put together (concatenated) by the combining window, `extra` applied to it.
QString combined_in(ScriptedPrompter& prompts, const QString& folder, const QByteArray& first, const QByteArray& second,
                    const std::function<void(QWidget*)>& extra = {}) {
  QDir().mkpath(folder);
  const QString other = QDir(folder).filePath("second.pdf");
  if (!write_bytes(other, second)) return {};
  auto run = module_run("combine", other, extra);
  run_in_folder(*run, prompts, folder + "/job", "first.pdf", first);
  return QDir(folder + "/job").filePath("first_Combined.pdf");
}

TEST_F(DocumentIdentity, CombinedFilesClaimPdfXOrPdfAOnlyWhereEveryOneMakesTheSameClaimUnderTheSameIntent) {
  const struct {
    const char* what;
    Producer first, second;
    bool first_xmp_flate, second_packed;
    std::vector<Intent> intents;
    std::vector<std::string> info_gone;  // of the first file's /Info
    std::vector<std::string> xmp_gone;   // of the first file's XMP; "all": no XMP at all
  } cases[] = {
      {"two PDF/X-3 files under one intent", kLayoutX3, kLayoutX3, false, true,
       {{"/GTS_PDFX", "FOGRA39", kFogra39Profile.size()}}, {}, {}},
      {"two PDF/X-3 files under different intents", kLayoutX3, kLayoutX3Fogra51, false, false, {},
       {"/GTS_PDFXVersion", "/Trapped"},
       {" pdfxid:GTS_PDFXVersion='PDF/X-3:2002'", "<pdf:Trapped>False</pdf:Trapped>"}},
      {"PDF/X-1a and plain RGB", kConverterX1a, kPlainRgb, true, false, {},
       {"/GTS_PDFXVersion", "/GTS_PDFXConformance", "/Trapped"},
       {"<pdfx:GTS_PDFXVersion>PDF/X-1:2001</pdfx:GTS_PDFXVersion>",
        "<pdfx:GTS_PDFXConformance>PDF/X-1a:2001</pdfx:GTS_PDFXConformance>"}},
      // The same intent, another claim: the intent stays, the claim goes.
      {"PDF/X-1a and PDF/X-3 under one intent", kConverterX1a, kLayoutX3, false, false,
       {{"/GTS_PDFX", "FOGRA39", kFogra39Profile.size()}},
       {"/GTS_PDFXVersion", "/GTS_PDFXConformance", "/Trapped"},
       {"<pdfx:GTS_PDFXVersion>PDF/X-1:2001</pdfx:GTS_PDFXVersion>",
        "<pdfx:GTS_PDFXConformance>PDF/X-1a:2001</pdfx:GTS_PDFXConformance>"}},
      {"PDF/A-2B and PDF/X-3", kOfficeA2b, kLayoutX3, false, false, {}, {},
       {"<pdfaid:part>2</pdfaid:part>", "<pdfaid:conformance>B</pdfaid:conformance>"}},
      {"two PDF/A-2B files under one intent", kOfficeA2b, kOfficeA2b, false, true,
       {{"/GTS_PDFA1", "sRGB IEC61966-2.1", kOfficeA2b.profile.size()}}, {}, {}},
      // Intents that cannot be read (a profile that does not inflate) are the same as no others.
      {"two PDF/X-3 files whose profiles cannot be read",
       [] {
         Producer p = kLayoutX3;
         p.profile_filter = "/Filter/FlateDecode";
         return p;
       }(),
       [] {
         Producer p = kLayoutX3;
         p.profile_filter = "/Filter/FlateDecode";
         return p;
       }(),
       false, false, {}, {"/GTS_PDFXVersion", "/Trapped"},
       {" pdfxid:GTS_PDFXVersion='PDF/X-3:2002'", "<pdf:Trapped>False</pdf:Trapped>"}},
      // A packet no reader can read cannot be shown free of the claim.
      {"a PDF/X-3 file with a broken XMP packet, under another intent",
       [] {
         Producer p = kLayoutX3;
         p.xmp = "broken";
         return p;
       }(),
       kLayoutX3Fogra51, false, false, {}, {"/GTS_PDFXVersion", "/Trapped"}, {"all"}},
      // A PDF/A claim in a packet the reader cannot take apart (a stray bracket before it): beside
      // a file that claims nothing, the packet cannot be shown free of it.
      {"a PDF/A-2B file whose XMP packet cannot be read, and plain RGB",
       [] {
         Producer p = kOfficeA2b;
         p.xmp = "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                 "<dc:format>a < b</dc:format></rdf:Description>\n" + p.xmp;
         return p;
       }(),
       kPlainRgb, false, false, {}, {}, {"all"}},
  };
  for (const char* reading : {static_cast<const char*>(nullptr), "qpdf"}) {
    ReaderSwitch sw(reading);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (reading ? " (QPDF)" : ""));
      const QString folder = dir.file(QString("claims %1 %2").arg(c.what).arg(reading ? "qpdf" : "bytes"));
      const QByteArray first = produced(c.first, "First \\(A\\)", kTwoPages, c.first_xmp_flate);
      const QString out = combined_in(prompts, folder, first, produced(c.second, "Second", kTwoPages, false, c.second_packed));
      ASSERT_EQ(pdf_page_count(out), 4) << prompts.messages().join(" | ").toStdString();
      EXPECT_TRUE(qpdf_check(out));
      EXPECT_EQ(intents_of(out), c.intents);
      const QString first_path = QDir(folder).filePath("job/first.pdf");
      Identity expected = identity_of(first_path);
      for (const std::string& k : c.info_gone) {
        ASSERT_EQ(expected.info.count(k), 1u) << k;
        expected.info.erase(k);
      }
      for (const std::string& x : c.xmp_gone) {
        if (x == "all") continue;
        const size_t at = expected.xmp.find(x);
        ASSERT_NE(at, std::string::npos) << x;
        expected.xmp.erase(at, x.size());
      }
      const Identity got = identity_of(out);
      EXPECT_EQ(got.info, expected.info);
      const bool xmp_left_out = !c.xmp_gone.empty() && c.xmp_gone[0] == "all";
      ASSERT_EQ(got.has_xmp, !xmp_left_out);
      if (xmp_left_out) continue;
      EXPECT_EQ(got.xmp, expected.xmp);
      EXPECT_TRUE(well_formed_xml(got.xmp));
      if (!c.xmp_gone.empty()) {
        for (const char* claim : {"GTS_PDFX", "pdfaid:"}) EXPECT_EQ(got.xmp.find(claim), std::string::npos) << claim;
      }
    }
  }
}

// The trim box of page n; nullopt when it has none.
std::optional<InspectRect> trim_of(const QString& path, int n) { return pdf_box(path, n, "/TrimBox", false); }

void expect_box(const std::optional<InspectRect>& got, const std::optional<InspectRect>& want) {
  ASSERT_EQ(got.has_value(), want.has_value());
  if (!got) return;
  EXPECT_NEAR(got->llx, want->llx, 0.01);
  EXPECT_NEAR(got->lly, want->lly, 0.01);
  EXPECT_NEAR(got->urx, want->urx, 0.01);
  EXPECT_NEAR(got->ury, want->ury, 0.01);
}

TEST_F(DocumentIdentity, BlankPagesAddedToAPdfXFileGetTheTrimBoxOfThePagesBeside) {
  // Page 1 upright, its trim box nearer some edges than others; page 2 the same page shown turned
  // a quarter clockwise: as a viewer shows it, its trim box lies 12, 14, 16 and 10 points in.
  const std::vector<std::string> pages = {"/MediaBox[0 0 320 420]/TrimBox[10 12 306 404]",
                                          "/MediaBox[0 0 420 320]/TrimBox[10 12 406 304]/Rotate 90"};
  const InspectRect first{10, 12, 306, 404}, turned{12, 14, 304, 410};
  auto blanks = [](QWidget* w) {
    auto* b = static_cast<blank_page*>(w);
    b->fblanks->setText("1");
    b->lblanks->setText("1");
    b->ablanks->setText("1");
    b->pg_after->setText("1");
  };
  // Two one-page PDF/X files, a blank after each; the second's page cut by a crop box 10 points
  // in at the left and bottom, its blank the size that page shows.
  const std::vector<std::string> one = {pages[0]};
  const std::vector<std::string> cropped = {"/MediaBox[0 0 320 420]/CropBox[10 10 320 420]/TrimBox[20 20 300 400]"};
  auto blank_after_odd = [](QWidget* w) { static_cast<combine*>(w)->add_blank->setChecked(true); };
  for (const char* reading : {static_cast<const char*>(nullptr), "qpdf"}) {
    ReaderSwitch sw(reading);
    const QString tag = reading ? "qpdf" : "bytes";
    {
      SCOPED_TRACE(std::string("blank pages ") + (reading ? " (QPDF)" : ""));
      auto run = module_run("blank_page", QString(), blanks);
      const QString folder = dir.file("blanks " + tag);
      run_in_folder(*run, prompts, folder, "x3.pdf", produced(kLayoutX3, "X", pages));
      const QString out = QDir(folder).filePath("x3_blank.pdf");
      ASSERT_EQ(pdf_page_count(out), 5) << prompts.messages().join(" | ").toStdString();
      EXPECT_TRUE(qpdf_check(out));
      EXPECT_EQ(identity_of(out).info.count("/GTS_PDFXVersion"), 1u);
      // Blank, page 1, blank, page 2, blank.
      expect_box(trim_of(out, 1), first);
      expect_box(trim_of(out, 2), first);
      expect_box(trim_of(out, 3), first);
      expect_box(trim_of(out, 4), InspectRect{10, 12, 406, 304});
      expect_box(trim_of(out, 5), turned);
      // A file that claims nothing: its blanks as they were.
      run_in_folder(*run, prompts, folder + " plain", "plain.pdf", produced(kPlainRgb, "P", pages));
      const QString plain = QDir(folder + " plain").filePath("plain_blank.pdf");
      ASSERT_EQ(pdf_page_count(plain), 5);
      for (int n : {1, 3, 5}) expect_box(trim_of(plain, n), std::nullopt);
    }
    {
      SCOPED_TRACE(std::string("combined, a blank after odd files") + (reading ? " (QPDF)" : ""));
      const QString out = combined_in(prompts, dir.file("odd " + tag), produced(kLayoutX3, "A", one),
                                      produced(kLayoutX3, "B", cropped), blank_after_odd);
      ASSERT_EQ(pdf_page_count(out), 4) << prompts.messages().join(" | ").toStdString();
      EXPECT_TRUE(qpdf_check(out));
      EXPECT_EQ(intents_of(out).size(), 1u);
      expect_box(trim_of(out, 2), first);
      expect_box(pdf_box(out, 4, "/MediaBox", false), InspectRect{0, 0, 310, 410});
      expect_box(trim_of(out, 4), InspectRect{10, 10, 290, 390});
      // Under another intent the output claims nothing: its blanks need no trim box.
      const QString mixed = combined_in(prompts, dir.file("odd mixed " + tag), produced(kLayoutX3, "A", one),
                                        produced(kLayoutX3Fogra51, "B", cropped), blank_after_odd);
      ASSERT_EQ(pdf_page_count(mixed), 4);
      EXPECT_EQ(identity_of(mixed).info.count("/GTS_PDFXVersion"), 0u);
      expect_box(trim_of(mixed, 2), std::nullopt);
      expect_box(trim_of(mixed, 4), std::nullopt);
    }
  }
}

}  // namespace
