// Layers as the input configures them: a die line that shows on screen and is off for print (its
// usage set for the print event through the configuration's usage application) stays so on sheets,
// on whole-page copies and in a concatenation with a file that hides its layers by its base state.
// Every layer the configuration names is the output's copy of that layer.
#include "support/module_runs.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QDir>

#include <map>
#include <set>

namespace {

// A page with a die line (red) on a layer printed off and viewed on, beside the art (blue), as
// a Python PDF library writes such a file: the configuration in the catalog, the usage in each layer.
QByteArray die_line_file() {
  return raw_pdf({
      "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[5 0 R 6 0 R]/D<</Order[5 0 R 6 0 R]/ON[5 0 R 6 0 R]"
      "/OFF[]/AS[<</Event/Print/Category[/Print]/OCGs[5 0 R 6 0 R]>><</Event/View/Category[/View]"
      "/OCGs[5 0 R 6 0 R]>>]/RBGroups[]/Locked[]>>>>>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources<</Properties<</L0 5 0 R/L1 6 0 R>>>>"
      "/Contents 4 0 R>>",
      stream("/OC /L0 BDC 1 0 0 rg 0 0 100 100 re f EMC\n/OC /L1 BDC 0 0 1 rg 100 0 100 100 re f EMC\n"),
      "<</Type/OCG/Name(Die line)/Intent[/View/Design]/Usage<</CreatorInfo<</Creator(Layer tool)/Subtype/Artwork>>"
      "/Print<</PrintState/OFF>>/View<</ViewState/ON>>>>>>",
      "<</Type/OCG/Name(Art)/Usage<</Print<</PrintState/ON>>/View<</ViewState/ON>>>>>>",
  });
}

// A second file as a layout program writes it: every layer off unless listed on, the layers grouped
// under a label, one of a pair of exclusive layers locked.
QByteArray base_off_file() {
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
      "/AS[<</Event/Print/Category[/Print]/OCGs[6 0 R 5 0 R]>>]>>>>",
  });
}

// The output's default configuration, each layer by its name: which of the output's layers each
// entry names, and what no layer of /OCGs answers ("stray").
std::map<std::string, std::string> layer_config(const QString& path) {
  std::map<std::string, std::string> c;
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  QPDFObjectHandle oc = q.getRoot().getKey("/OCProperties");
  std::set<QPDFObjGen> layers;
  std::string stray;
  auto name = [&](QPDFObjectHandle o) -> std::string {
    if (!o.isIndirect() || !layers.count(o.getObjGen())) {
      stray += o.unparse() + " ";
      return "?";
    }
    return o.getKey("/Name").getUTF8Value();
  };
  std::function<std::string(QPDFObjectHandle)> list = [&](QPDFObjectHandle a) {
    std::string s;
    for (QPDFObjectHandle o : a.aitems()) {
      if (!s.empty()) s += ",";
      if (o.isString()) s += "(" + o.getUTF8Value() + ")";
      else if (o.isArray()) s += "[" + list(o) + "]";
      else s += name(o);
    }
    return s;
  };
  for (QPDFObjectHandle o : oc.getKey("/OCGs").aitems()) layers.insert(o.getObjGen());
  c["OCGs"] = list(oc.getKey("/OCGs"));
  QPDFObjectHandle d = oc.getKey("/D");
  for (const char* key : {"/ON", "/OFF", "/Order", "/RBGroups", "/Locked"})
    if (d.getKey(key).isArray()) c[key] = list(d.getKey(key));
  for (const char* key : {"/BaseState", "/Intent"})
    if (d.hasKey(key)) c[key] = d.getKey(key).unparse();
  if (d.getKey("/Name").isString()) c["/Name"] = d.getKey("/Name").getUTF8Value();
  if (d.getKey("/AS").isArray())
    for (QPDFObjectHandle u : d.getKey("/AS").aitems())
      c["/AS"] += u.getKey("/Event").unparse() + u.getKey("/Category").unparse() + ":" + list(u.getKey("/OCGs")) + ";";
  // Each layer keeps its own usage; the pages draw on the layers the configuration names.
  for (QPDFObjectHandle o : oc.getKey("/OCGs").aitems())
    if (o.getKey("/Usage").isDictionary())
      c["usage " + o.getKey("/Name").getUTF8Value()] = o.getKey("/Usage").getKey("/Print").unparse();
  std::function<void(QPDFObjectHandle, int)> walk = [&](QPDFObjectHandle res, int depth) {
    if (!res.isDictionary() || depth > 4) return;
    for (auto& [k, v] : res.getKey("/Properties").ditems())
      if (!layers.count(v.getObjGen())) stray += "page:" + k + " ";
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

}  // namespace
