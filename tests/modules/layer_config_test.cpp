// Layers as the input configures them: a die line that shows on screen and is off for print (its
// usage set for the print event through the configuration's usage application) stays so on sheets,
// on whole-page copies and in a concatenation with a file that hides its layers by its base state.
// Every layer the configuration names is the output's copy of that layer; the named alternate
// configurations come along too. A configuration that lists its lists inside themselves, or names
// far more than any real file, is copied within a bound.
#include "support/layer_pdfs.h"
#include "support/module_runs.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"

#include "shared/pdf/pdflib.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QDir>

#include <map>
#include <set>

namespace {

// A page with a die line (red) on a layer printed off and viewed on, beside the art (blue), as
// a Python PDF library writes such a file: the configuration in the catalog, the usage in each layer.
// With alternates, two named configurations beside it: one direct, one an object of its own.
QByteArray die_line_file(bool alternates = false) {
  const std::string configs = alternates ? "/Configs[<</Name(Proof)/BaseState/ON/OFF[5 0 R]/Order[6 0 R[(Cut)5 0 R]]"
                                           "/Intent/Design>> 7 0 R]"
                                         : "";
  return raw_pdf({
      "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[5 0 R 6 0 R]/D<</Order[5 0 R 6 0 R]/ON[5 0 R 6 0 R]"
      "/OFF[]/AS[<</Event/Print/Category[/Print]/OCGs[5 0 R 6 0 R]>><</Event/View/Category[/View]"
      "/OCGs[5 0 R 6 0 R]>>]/RBGroups[]/Locked[]>>" + configs + ">>>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources<</Properties<</L0 5 0 R/L1 6 0 R>>>>"
      "/Contents 4 0 R>>",
      stream("/OC /L0 BDC 1 0 0 rg 0 0 100 100 re f EMC\n/OC /L1 BDC 0 0 1 rg 100 0 100 100 re f EMC\n"),
      "<</Type/OCG/Name(Die line)/Intent[/View/Design]/Usage<</CreatorInfo<</Creator(Layer tool)/Subtype/Artwork>>"
      "/Print<</PrintState/OFF>>/View<</ViewState/ON>>>>>>",
      "<</Type/OCG/Name(Art)/Usage<</Print<</PrintState/ON>>/View<</ViewState/ON>>>>>>",
      "<</Name(Art only)/BaseState/OFF/ON[6 0 R]/Locked[6 0 R]/AS[<</Event/Print/Category/Print/OCGs[6 0 R]>>]>>",
  });
}

// A second file as a layout program writes it: every layer off unless listed on, the layers grouped
// under a label, one of a pair of exclusive layers locked. With alternates, one named configuration
// that shows both.
QByteArray base_off_file(bool alternates = false) {
  const std::string configs =
      alternates ? "/Configs[<</Name(B all)/ON[5 0 R 6 0 R]/Order[5 0 R]/RBGroups[[5 0 R 6 0 R]]>>]" : "";
  return raw_pdf({
      "<</Type/Catalog/Pages 2 0 R/OCProperties 7 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources<</Properties<</C 5 0 R/A 6 0 R>>>>"
      "/Contents 4 0 R>>",
      stream("/OC /C BDC 1 0 1 rg 0 0 100 100 re f EMC\n/OC /A BDC 0 1 0 rg 100 0 100 100 re f EMC\n"),
      "<</Type/OCG/Name(Cut B)/Usage<</Print<</PrintState/OFF>>>>>>",
      "<</Type/OCG/Name(Art B)>>",
      "<</OCGs[5 0 R 6 0 R]/D<</Name(Layers B)/BaseState/OFF/ON[6 0 R]/Order[[(B layers)6 0 R 5 0 R]]"
      "/RBGroups[[6 0 R 5 0 R]]/Locked[5 0 R]/Intent/View"
      "/AS[<</Event/Print/Category[/Print]/OCGs[6 0 R 5 0 R]>>]>>" + configs + ">>",
  });
}

// An output's layers, as a test reads them: each list with the layers by their names, labels in
// brackets, and what no layer of /OCGs answers kept as stray.
struct OutputLayers {
  std::set<QPDFObjGen> layers;
  std::string stray;
  explicit OutputLayers(QPDFObjectHandle oc) {
    for (QPDFObjectHandle o : oc.getKey("/OCGs").aitems()) layers.insert(o.getObjGen());
  }
  std::string name(QPDFObjectHandle o) {
    if (!o.isIndirect() || !layers.count(o.getObjGen())) {
      stray += o.unparse() + " ";
      return "?";
    }
    return o.getKey("/Name").getUTF8Value();
  }
  // The output is the program's own, nested no deeper than its reader allows.
  std::string list(QPDFObjectHandle a) {
    std::string s;
    for (QPDFObjectHandle o : a.aitems()) {
      if (!s.empty()) s += ",";
      if (o.isString()) s += "(" + o.getUTF8Value() + ")";
      else if (o.isArray()) s += "[" + list(o) + "]";
      else s += name(o);
    }
    return s;
  }
  std::string usage(QPDFObjectHandle as) {
    std::string s;
    for (QPDFObjectHandle u : as.aitems())
      s += u.getKey("/Event").unparse() + u.getKey("/Category").unparse() + ":" + list(u.getKey("/OCGs")) + ";";
    return s;
  }
  // A configuration's entries.
  std::map<std::string, std::string> config(QPDFObjectHandle d) {
    std::map<std::string, std::string> c;
    for (const char* key : {"/ON", "/OFF", "/Order", "/RBGroups", "/Locked"})
      if (d.getKey(key).isArray()) c[key] = list(d.getKey(key));
    for (const char* key : {"/BaseState", "/Intent"})
      if (d.hasKey(key)) c[key] = d.getKey(key).unparse();
    if (d.getKey("/Name").isString()) c["/Name"] = d.getKey("/Name").getUTF8Value();
    if (d.getKey("/AS").isArray()) c["/AS"] = usage(d.getKey("/AS"));
    return c;
  }
};

// A configuration's entries in one line.
std::string joined(const std::map<std::string, std::string>& c) {
  std::string s;
  for (const auto& [k, v] : c) s += k + "=" + v + " ";
  return s;
}

// The output's default configuration, each layer by its name: which of the output's layers each
// entry names, and what no layer of /OCGs answers ("stray"); its alternate configurations, if any,
// one line each under "/Configs".
std::map<std::string, std::string> layer_config(const QString& path) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  QPDFObjectHandle oc = q.getRoot().getKey("/OCProperties");
  OutputLayers out(oc);
  std::map<std::string, std::string> c = out.config(oc.getKey("/D"));
  c["OCGs"] = out.list(oc.getKey("/OCGs"));
  if (oc.getKey("/Configs").isArray())
    for (QPDFObjectHandle alt : oc.getKey("/Configs").aitems()) c["/Configs"] += joined(out.config(alt)) + "| ";
  std::set<QPDFObjGen>& layers = out.layers;
  std::string& stray = out.stray;
  // Each layer keeps its own usage; the pages draw on the layers the configuration names.
  for (QPDFObjectHandle o : oc.getKey("/OCGs").aitems())
    if (o.getKey("/Usage").isDictionary())
      c["usage " + o.getKey("/Name").getUTF8Value()] = o.getKey("/Usage").getKey("/Print").unparse();
  std::function<void(QPDFObjectHandle, int)> walk = [&](QPDFObjectHandle res, int depth) {
    if (!res.isDictionary() || depth > 4) return;
    if (res.getKey("/Properties").isDictionary())
      for (auto& [k, v] : res.getKey("/Properties").ditems())
        if (!layers.count(v.getObjGen())) stray += "page:" + k + " ";
    if (res.getKey("/XObject").isDictionary())
      for (auto& [k, x] : res.getKey("/XObject").ditems())
        if (x.isStream()) walk(x.getDict().getKey("/Resources"), depth + 1);
  };
  for (QPDFObjectHandle page : q.getAllPages()) walk(page.getKey("/Resources"), 0);
  c["stray"] = stray;
  return c;
}

class LayerConfig : public ModuleRunsTest {};

TEST_F(LayerConfig, PrintAndViewStatesReachEveryOutputMappedToItsLayers) {
  const QString helper = dir.file("second.pdf");
  ASSERT_TRUE(write_bytes(helper, base_off_file()));
  const std::map<std::string, std::string> one = {
      {"OCGs", "Die line,Art"},
      {"/ON", "Die line,Art"},
      {"/OFF", ""},
      {"/Order", "Die line,Art"},
      {"/AS", "/Print[ /Print ]:Die line,Art;/View[ /View ]:Die line,Art;"},
      {"usage Die line", "<< /PrintState /OFF >>"},
      {"usage Art", "<< /PrintState /ON >>"},
      {"stray", ""},
  };
  // The second file's layers stay as it sets them: its cut line off by its base state, which the
  // first file does not share.
  const std::map<std::string, std::string> both = {
      {"OCGs", "Die line,Art,Cut B,Art B"},
      {"/BaseState", "/ON"},
      {"/ON", "Die line,Art,Art B"},
      {"/OFF", "Cut B"},
      {"/Order", "Die line,Art,[(B layers),Art B,Cut B]"},
      {"/RBGroups", "[Art B,Cut B]"},
      {"/Locked", "Cut B"},
      {"/Intent", "/View"},
      {"/Name", "Layers B"},
      {"/AS", "/Print[ /Print ]:Die line,Art,Art B,Cut B;/View[ /View ]:Die line,Art;"},
      {"usage Die line", "<< /PrintState /OFF >>"},
      {"usage Art", "<< /PrintState /ON >>"},
      {"usage Cut B", "<< /PrintState /OFF >>"},
      {"stray", ""},
  };
  // On its own, the second file's configuration is its own.
  const std::map<std::string, std::string> alone = {
      {"OCGs", "Cut B,Art B"},
      {"/BaseState", "/OFF"},
      {"/ON", "Art B"},
      {"/OFF", ""},
      {"/Order", "[(B layers),Art B,Cut B]"},
      {"/RBGroups", "[Art B,Cut B]"},
      {"/Locked", "Cut B"},
      {"/Intent", "/View"},
      {"/Name", "Layers B"},
      {"/AS", "/Print[ /Print ]:Art B,Cut B;"},
      {"usage Cut B", "<< /PrintState /OFF >>"},
      {"stray", ""},
  };
  const struct {
    const char* run;
    QByteArray input;
    std::map<std::string, std::string> expected;
  } cases[] = {{"ups", die_line_file(), one},
               {"page reverse", die_line_file(), one},
               {"combine", die_line_file(), both},
               {"ups", base_off_file(), alone}};
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run);
    auto run = module_run(c.run, helper);
    const QString folder = dir.file(QString("job %1 %2").arg(c.run).arg(++k));
    const QStringList left = run_in_folder(*run, prompts, folder, "die line.pdf", c.input);
    ASSERT_EQ(left.size(), 1) << prompts.messages().join(" | ").toStdString();
    EXPECT_TRUE(qpdf_check(left[0]));
    EXPECT_EQ(layer_config(left[0]), c.expected);
  }
  // On screen the die line shows and the second file's cut line does not.
  const QString combined = dir.file("job combine 3/die line_Combined.pdf");
  PageRender first = render_pdf_page_poppler(combined, 1, 72), second = render_pdf_page_poppler(combined, 2, 72);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(color_near(first.at(50, 50), Qt::red));
  EXPECT_TRUE(color_near(first.at(150, 50), Qt::blue));
  EXPECT_TRUE(color_near(second.at(50, 50), Qt::white));
  EXPECT_TRUE(color_near(second.at(150, 50), Qt::green));
}

// Named alternate configurations come along as each file has them, on sheets, on whole-page copies
// and combined (each file's in file order), every layer they name the output's copy of its own
// file's layer.
TEST_F(LayerConfig, AlternateConfigurationsComeAlongEachNamingItsOwnFilesLayers) {
  const QString helper = dir.file("second.pdf");
  ASSERT_TRUE(write_bytes(helper, base_off_file(true)));
  const std::string proof = "/BaseState=/ON /Intent=/Design /Name=Proof /OFF=Die line /Order=Art,[(Cut),Die line] | ";
  const std::string art_only = "/AS=/Print/Print:Art; /BaseState=/OFF /Locked=Art /Name=Art only /ON=Art | ";
  const std::string b_all = "/Name=B all /ON=Cut B,Art B /Order=Cut B /RBGroups=[Cut B,Art B] | ";
  const struct {
    const char* run;
    bool alternates;
    std::string expected;
  } cases[] = {{"ups", true, proof + art_only},
               {"page reverse", true, proof + art_only},
               {"combine", true, proof + art_only + b_all},
               {"combine", false, b_all}};
  int k = 0;
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.run) + (through_qpdf ? ", through QPDF" : ", from the bytes"));
      auto run = module_run(c.run, helper);
      const QString folder = dir.file(QString("job %1").arg(++k));
      const QStringList left = run_in_folder(*run, prompts, folder, "die line.pdf", die_line_file(c.alternates));
      ASSERT_EQ(left.size(), 1) << prompts.messages().join(" | ").toStdString();
      EXPECT_TRUE(qpdf_check(left[0]));
      std::map<std::string, std::string> got = layer_config(left[0]);
      EXPECT_EQ(got["/Configs"], c.expected);
      EXPECT_EQ(got["stray"], "");
    }
  }
}

// Runs one job on the file at in: its page copied whole, or placed on a sheet of its size.
bool layer_job(PdfLib& pdf, const QString& in, const QString& out, bool placed) {
  if (pdf.OpenImportFile(in) < 0 || !pdf.CreateNewPDF(out)) return false;
  if (!placed) return pdf.ImportPDFPage(1) == 1 && pdf.CloseFile();
  return pdf.Append() && pdf.SetPageWidth(200) && pdf.SetPageHeight(100) &&
         pdf.PlaceTemplateEx(pdf.ImportPage(1), 0, 0, 200, 100) && pdf.CloseFile();
}

// How deep a list of the output nests (1: a list of no lists).
int nesting(QPDFObjectHandle a) {
  int deepest = 0;
  for (QPDFObjectHandle o : a.aitems())
    if (o.isArray()) deepest = std::max(deepest, nesting(o));
  return deepest + 1;
}

// Both layers print: the die line red on the left, the art blue on the right.
void expect_both_layers_print(const QString& path, int page) {
  PageRender r = render_pdf_page_poppler(path, page, 72);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(color_near(r.at(50, 50), Qt::red));
  EXPECT_TRUE(color_near(r.at(150, 50), Qt::blue));
}

// Lists of a configuration that list themselves, inside themselves or each the next a thousand
// deep, are copied within a bound: a list met again is left out there, the order nests no deeper
// than a panel shows, and what an ordinary file has in them (labels, nesting) is as it was.
TEST(LayerConfigWalk, ListsThatListThemselvesAreCopiedOnceAndNoDeeperThanAPanelShows) {
  TestDir dir;
  std::vector<std::string> chain;
  for (int i = 0; i < 1000; ++i) chain.push_back("[(" + std::to_string(i) + ") 5 0 R " + std::to_string(8 + i) + " 0 R]");
  chain.push_back("[6 0 R]");
  const struct {
    const char* name;
    QByteArray bytes;
    std::map<std::string, std::string> expected;  // of the default configuration, and its alternates
    int nesting;                                  // of the copied /Order
  } cases[] = {
      {"self-listing",
       self_listing_order_pdf(),
       {{"/ON", "Die line,Art"},
        {"/OFF", ""},
        {"/Order", "(Layers),Die line,[Art]"},
        {"/RBGroups", "[Die line,Art]"},
        {"/Locked", "Die line"},
        {"/Configs", "/Name=Loop /OFF=Art /Order=(Layers),Die line,[Art] | "}},
       2},
      {"a thousand deep", layered_page_pdf("<</OCGs[5 0 R 6 0 R]/D<</Order 7 0 R>>>>", chain), {}, 34},
  };
  int k = 0;
  for (const auto& c : cases)
    for (const bool through_qpdf : {false, true})
      for (const bool placed : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (through_qpdf ? ", through QPDF" : ", from the bytes") +
                     (placed ? ", placed" : ", copied whole"));
        ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
        const QString in = dir.file(QString("in%1.pdf").arg(++k)), out = dir.file(QString("out%1.pdf").arg(k));
        ASSERT_TRUE(write_bytes(in, c.bytes));
        PdfLib pdf;
        ASSERT_TRUE(layer_job(pdf, in, out, placed)) << pdf.last_error().toStdString();
        QString check;
        EXPECT_TRUE(qpdf_check(out, &check)) << check.toStdString();
        expect_both_layers_print(out, 1);
        // The walk took a few items per list, not one per path through them.
        EXPECT_LT(pdfimpl::last_layer_reading(pdf).items, 10000u);
        EXPECT_FALSE(pdfimpl::last_layer_reading(pdf).cut);
        QPDF q;
        q.processFile(QFile::encodeName(out).constData());
        QPDFObjectHandle oc = q.getRoot().getKey("/OCProperties");
        EXPECT_EQ(nesting(oc.getKey("/D").getKey("/Order")), c.nesting);
        if (c.expected.empty()) continue;
        std::map<std::string, std::string> got = layer_config(out);
        for (const auto& [key, value] : c.expected) EXPECT_EQ(got[key], value) << key;
        EXPECT_EQ(got["stray"], "");
      }
}

// A hundred thousand usage entries and intents, combined with a file holding the first thousand of
// them: every entry comes once, in the order it first appears, the first thousand for both files'
// die lines, and so does every intent; the walk takes a few items an entry.
TEST(LayerConfigWalk, AHundredThousandUsageEntriesMergeInOrderWithinAFewItemsEach) {
  TestDir dir;
  const int n = 100000, shared = 1000;
  const QString a = dir.file("a.pdf"), b = dir.file("b.pdf");
  ASSERT_TRUE(write_bytes(a, many_usage_entries_pdf(n)) && write_bytes(b, many_usage_entries_pdf(shared)));
  for (const bool through_qpdf : {false, true}) {
    SCOPED_TRACE(through_qpdf ? "through QPDF" : "from the bytes");
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const QString out = dir.file(through_qpdf ? "qpdf.pdf" : "bytes.pdf");
    PdfLib pdf;
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    for (const QString& in : {a, b}) {
      ASSERT_GE(pdf.OpenImportFile(in), 0);
      ASSERT_GT(pdf.ImportPDFPage(1), 0);
    }
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    EXPECT_FALSE(pdfimpl::last_layer_reading(pdf).cut);
    EXPECT_LE(pdfimpl::last_layer_reading(pdf).items, 5u * (n + shared));
    EXPECT_TRUE(qpdf_check(out));
    ASSERT_EQ(pdf_page_count(out), 2);
    expect_both_layers_print(out, 1);
    expect_both_layers_print(out, 2);

    QPDF q;
    q.processFile(QFile::encodeName(out).constData());
    QPDFObjectHandle oc = q.getRoot().getKey("/OCProperties");
    OutputLayers layers(oc);
    QPDFObjectHandle d = oc.getKey("/D"), as = d.getKey("/AS"), intent = d.getKey("/Intent");
    ASSERT_EQ(as.getArrayNItems(), n);
    ASSERT_EQ(intent.getArrayNItems(), n);
    int wrong = 0;
    for (int i = 0; i < n; ++i) {
      QPDFObjectHandle u = as.getArrayItem(i);
      const std::string name = "/C" + std::to_string(i + 1);
      if (u.getKey("/Category").unparse() != "[ " + name + " ]" ||
          layers.list(u.getKey("/OCGs")) != (i < shared ? "Die line,Die line" : "Die line") ||
          intent.getArrayItem(i).getName() != (i == 0 ? std::string("/View") : "/I" + std::to_string(i + 1)))
        ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // The two die lines are the two files' own.
    EXPECT_EQ(layers.list(oc.getKey("/OCGs")), "Die line,Art,Die line,Art");
    QPDFObjectHandle first = as.getArrayItem(0).getKey("/OCGs");
    EXPECT_NE(first.getArrayItem(0).getObjGen(), first.getArrayItem(1).getObjGen());
    EXPECT_EQ(layers.stray, "");
  }
}

// A configuration that names one long list from every usage entry spends the file's budget: what
// was copied by then stands, the rest is left out, and the job goes on.
TEST(LayerConfigWalk, AConfigurationPastTheBudgetKeepsWhatWasCopied) {
  TestDir dir;
  std::string as, padding;
  for (int i = 0; i < 2000; ++i) as += "<</Event/Print/Category/C" + std::to_string(i) + "/OCGs 7 0 R>>";
  for (int i = 0; i < 1000; ++i) padding += "0 ";
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_bytes(
      in, layered_page_pdf("<</OCGs[5 0 R 6 0 R]/D<</Order[6 0 R 5 0 R]/AS[" + as + "]>>/Configs[<</Name(Late)>>]>>",
                           {"[" + padding + "5 0 R]"})));
  for (const bool through_qpdf : {false, true}) {
    SCOPED_TRACE(through_qpdf ? "through QPDF" : "from the bytes");
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const QString out = dir.file(through_qpdf ? "qpdf.pdf" : "bytes.pdf");
    PdfLib pdf;
    ASSERT_TRUE(layer_job(pdf, in, out, false)) << pdf.last_error().toStdString();
    EXPECT_TRUE(pdfimpl::last_layer_reading(pdf).cut);
    EXPECT_TRUE(qpdf_check(out));
    expect_both_layers_print(out, 1);
    QPDF q;
    q.processFile(QFile::encodeName(out).constData());
    QPDFObjectHandle oc = q.getRoot().getKey("/OCProperties");
    OutputLayers layers(oc);
    QPDFObjectHandle d = oc.getKey("/D"), usage = d.getKey("/AS");
    EXPECT_EQ(layers.list(d.getKey("/Order")), "Art,Die line");
    // Those entries read whole before the budget ran out name the die line.
    ASSERT_TRUE(usage.isArray());
    EXPECT_GT(usage.getArrayNItems(), 900);
    EXPECT_LT(usage.getArrayNItems(), 2000);
    EXPECT_EQ(layers.list(usage.getArrayItem(0).getKey("/OCGs")), "Die line");
    EXPECT_FALSE(oc.hasKey("/Configs"));
    EXPECT_EQ(layers.stray, "");
  }
}

}  // namespace
