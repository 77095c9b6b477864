// A page that has no size a writer can place it at is refused by every module that places pages,
// in the one message resize and scale gave first, and no output is left.
#include "support/module_runs.h"

#include <QDir>

namespace {

// Two pages: the first with the given media box, the second a plain 300 x 420 page.
QByteArray first_page_box(const std::string& box) {
  return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents 4 0 R >>",
                  stream("0 0 1 rg 10 10 50 50 re f"),
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 6 0 R >>",
                  stream("0 0 1 rg 10 10 50 50 re f")});
}

class UnplaceablePages : public ModuleRunsTest {};

TEST_F(UnplaceablePages, EveryModuleThatPlacesPagesRefusesThemInOneMessage) {
  const char* const boxes[] = {"[0 0 0 0]", "[0 0 1e30 1e30]", "(A4)", "[0 0 300]", "[0 0 300 420 10]"};
  // The runs that copy whole pages (turning, concatenating, selecting, reversing, deleting, adding
  // blanks after pages, reading) place nothing and are not asked.
  const QStringList copying = {"rotate",  "combine",    "page select", "page reverse", "page delete",
                               "page bw", "blank_page", "pdf_info",    "list_pdf"};
  const QString helper = dir.file("helper.pdf");
  FixturePage plain;
  plain.w = 300;
  plain.h = 420;
  ASSERT_TRUE(write_fixture(helper, {plain}));
  for (const QString& name : module_run_names()) {
    if (copying.contains(name)) continue;
    SCOPED_TRACE(name.toStdString());
    auto run = module_run(name, helper);
    int k = 0;
    for (const char* box : boxes) {
      SCOPED_TRACE(box);
      const QString folder = dir.file(QString("%1 %2").arg(name).arg(++k));
      ASSERT_TRUE(QDir().mkpath(folder));
      const QString in = folder + "/odd box.pdf";
      QFile f(in);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(first_page_box(box));
      f.close();
      prompts.log.clear();
      run->run(in);
      ASSERT_FALSE(prompts.messages().isEmpty());
      EXPECT_EQ(prompts.messages().first(), "Unable to open odd box.pdf\rPage 1 has no usable size.");
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"odd box.pdf"});
    }
  }
}

// A box holding a number no reader can convert makes the page object unreadable (QPDF reads it as
// null): the file is refused at once, in every module, as an unreadable page is.
TEST_F(UnplaceablePages, ANumberNoReaderConvertsRefusesThePageByName) {
  const QString helper = dir.file("helper.pdf");
  FixturePage plain;
  ASSERT_TRUE(write_fixture(helper, {plain}));
  for (const QString& name : module_run_names()) {
    if (name == "pdf_info" || name == "list_pdf") continue;
    SCOPED_TRACE(name.toStdString());
    auto run = module_run(name, helper);
    const QString folder = dir.file(name);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString in = folder + "/odd box.pdf";
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(first_page_box("[0 0 " + std::string(400, '9') + " 100]"));
    f.close();
    prompts.log.clear();
    run->run(in);
    ASSERT_FALSE(prompts.messages().isEmpty());
    // The text window puts its reason on a new line with \n, the others with \r.
    QString first = prompts.messages().first();
    first.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    EXPECT_TRUE(first.endsWith("odd box.pdf\rPage 1 cannot be read.")) << first.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"odd box.pdf"});
  }
}

}  // namespace
