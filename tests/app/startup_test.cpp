/*
 * Checks what the main window sets up when it opens: the support folder and its files, the Module1
 * globals, the layout, the shared PDF object and the default font. start() does the work, so files
 * a test wants found are written before it, and globals are read after it. Some checks depend on
 * the machine: qpdf is run where installed, and font tests adapt to the fonts present.
 */
#include "app/app_fixture.h"
#include "shared/system_fonts.h"

#include "app/app_info.h"
#include "shared/logo.h"
#include "app/pdf_object.h"
#include "defaults/defaults.h"
#include "shared/pdf/pdflib.h"
#include "shared/module1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>

namespace {

// The blank A4 start page, line by line: carriage returns end the lines but for "0 4" (line feed)
// and the last line (none).
QByteArray expected_start_pdf() {
  // The numbers inside are byte offsets and hold just for these exact lines with one-byte line
  // ends. Object 1 starts at 9, after "%PDF-1.5" and its return; object 2 at 56, object 3 at 107
  // and the xref table at 194. Each xref entry is 20 bytes: 18 characters, a space and the return.
  // Changing a line's length means recomputing the offsets after it and the total of 334.
  const char* lines[] = {"%PDF-1.5", "1 0 obj", "<</Type /Catalog /Pages 2 0 R>>", "endobj", "2 0 obj",
                         "<</Count 1/Type/Pages/Kids[3 0 R]>>", "endobj", "3 0 obj",
                         "<</Parent 2 0 R/Contents []/MediaBox[0.0 0.0 595.28 841.89]/Type/Page>>", "endobj",
                         "xref", "0 4", "0000000000 65535 f ", "0000000009 00000 n ", "0000000056 00000 n ",
                         "0000000107 00000 n ", "trailer", "<</Size 4 /Root 1 0 R>>", "startxref", "194", "%%EOF"};
  QByteArray out;
  for (const char* line : lines) {
    out += line;
    // The line is compared whole, so the "0 4" inside longer lines does not count.
    if (QByteArray(line) == "0 4") out += '\n';
    else if (QByteArray(line) != "%%EOF") out += '\r';
  }
  return out;
}

} // namespace

TEST_F(AppTest, FirstStartCreatesSupportFolderScriptsAndStartPdfButNoPreferences) {
  start();
  ASSERT_FALSE(w->install_failed());
  EXPECT_TRUE(QFileInfo(support()).isDir());
  EXPECT_TRUE(QFileInfo(support_file("scripts")).isDir());
  const QByteArray pdf = read_support_file("start_pdfo.pdf");
  EXPECT_EQ(pdf.size(), 334);
  EXPECT_EQ(pdf, expected_start_pdf());
  // Preferences are written on closing after a Yes, not at the start.
  EXPECT_FALSE(QFileInfo::exists(support_file("pref.txt")));
  EXPECT_TRUE(prompts.log.isEmpty());

  EXPECT_EQ(Module1::pref_folder, support_file("pref.txt"));
  EXPECT_EQ(Module1::defaults_folder, support_file("defaults.txt"));
  EXPECT_EQ(Module1::scripts_folder, support_file("scripts"));
  EXPECT_EQ(Module1::start_pdf_folder, support_file("start_pdfo.pdf"));
  EXPECT_EQ(Module1::plate_desc_folder, support_file("plate_desc.txt"));

  // An outside check that the offsets and structure hold; exit code 0 means qpdf found neither
  // errors nor warnings. Without qpdf the byte comparison above stands alone.
  if (!QStandardPaths::findExecutable("qpdf").isEmpty()) {
    QProcess qpdf;
    qpdf.start("qpdf", {"--check", support_file("start_pdfo.pdf")});
    ASSERT_TRUE(qpdf.waitForFinished(10000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
  }
}

TEST_F(AppTest, OpeningSetsTitleVersionGlobalsAndStartState) {
  start();
  EXPECT_EQ(App::version_text(), "1.0.8");
  EXPECT_EQ(w->windowTitle(), "VORANTE Utilities - Version : 1.0.8");
  // The last argument is the release stage: 2 puts "Beta" into the title.
  EXPECT_EQ(App::window_title("VORANTE", "1.0.8", "", 2), "VORANTE Utilities - Beta Version : 1.0.8");
  EXPECT_EQ(w->menu_panel()->tabText(0), w->windowTitle());
  EXPECT_EQ(Module1::copyright, QString::fromUtf8("Copyright © 2026 The VORANTE authors"));
  EXPECT_EQ(w->copyright_label()->text(), Module1::copyright);
  EXPECT_EQ(Module1::actual_product_name, "VORANTE");
  EXPECT_EQ(Module1::actual_product_version, "1.0.8");
  EXPECT_EQ(Module1::unit_array, (QStringList{"mm", "in", "cm", "pt"}));
  EXPECT_EQ(Module1::font_types, (QStringList{"Normal", "Bold", "Italic", "BoldItalic"}));
  EXPECT_EQ(Module1::default_style, "Normal");
  EXPECT_EQ(Module1::default_size, 10);
  // Either both are empty or neither is: a system with fonts must yield a default font, and one
  // without must not invent a name.
  EXPECT_EQ(Module1::fonts.isEmpty(), Module1::default_font.isEmpty());
  EXPECT_TRUE(Module1::run_mode.isEmpty());
  EXPECT_EQ(Module1::filters, (QStringList{"FlateDecode", "ASCIIHexDecode", "ASCII85Decode", "LZWDecode"}));

  QStringList rows;
  for (int i = 0; i < w->unit_menu()->count(); ++i) rows << w->unit_menu()->itemText(i);
  EXPECT_EQ(rows, (QStringList{"mm", "in", "cm", "pt"}));
  EXPECT_EQ(w->unit_menu()->currentText(), "mm");

  // Logo drawn once and kept; the six script-control buttons hidden.
  ASSERT_FALSE(w->Canvas1()->pixmap().isNull());
  for (QPushButton* b : {w->info_button(), w->wait_button(), w->save_button(), w->recall_button(),
                         w->base_button(), w->new_button()})
    EXPECT_TRUE(b->isHidden()) << b->text().toStdString();
}

TEST_F(AppTest, WindowLayoutPlacesEveryControl) {
  start();
  EXPECT_EQ(w->centralWidget()->size(), QSize(900, 600));
  // Equal minimum and maximum sizes keep the user from resizing the window.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());  // fixed size
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);

  struct Place { int index; const char* caption; int left, top; };
  // The numbered buttons lie on a grid of five columns 150 apart from x = 85 and rows 55 apart
  // from y = 150. Index 6 starts the second row at (85, 205). At 125 by 40 this leaves gaps of 25
  // across and 15 down.
  const Place places[] = {
      {1, "MULTIPLE COPIES", 85, 150}, {2, "CENTRE PIN", 235, 150}, {3, "SINGLE COPY", 385, 150},
      {4, "TILE", 535, 150},           {5, "ADD TEXT", 685, 150},   {6, "SCALE", 85, 205},
      {7, "RESIZE", 235, 205},         {8, "SPLIT", 385, 205},      {9, "JOIN", 535, 205},
      {10, "PAGES", 685, 205},         {11, "COMBINE", 85, 260},    {12, "ROTATE / FLIP", 235, 260},
      {13, "BLANKS", 385, 260},        {14, "BLANK PDF", 535, 260}, {15, "DUPLICATE", 685, 260},
      {16, "LIST PDF", 85, 315},       {199, "SCRIPT", 385, 480},   {101, "SET DEFAULTS", 535, 480},
      {100, "PDF INFO", 685, 480}};
  EXPECT_EQ(w->menu_indices().size(), 19);
  for (const Place& p : places) {
    QPushButton* b = w->menu(p.index);
    // Asserted before use: menu() returns null for an index without a button, as 17 shows below.
    ASSERT_NE(b, nullptr) << p.index;
    EXPECT_EQ(b->text(), p.caption);
    EXPECT_EQ(b->geometry(), QRect(p.left, p.top, 125, 40)) << p.caption;
    EXPECT_FALSE(b->isHidden());
  }
  EXPECT_EQ(w->menu(17), nullptr);
  EXPECT_EQ(w->menu_panel()->geometry(), QRect(47, 46, 800, 508));
  EXPECT_EQ(w->PushButton1()->geometry(), QRect(748, 22, 100, 20));
  EXPECT_EQ(w->Canvas1()->geometry(), QRect(425, 85, 50, 50));
  EXPECT_EQ(w->unit_menu()->geometry().topLeft(), QPoint(122, 105));
  EXPECT_EQ(w->tolerance()->geometry().topLeft(), QPoint(278, 105));
  EXPECT_EQ(w->Label3()->text(), "points");
  EXPECT_EQ(w->view_imposed_pdf()->geometry().topLeft(), QPoint(47, 566));
  // QRect::right() is left + width - 1, so a label at 705 that is 141 wide ends at 845.
  EXPECT_EQ(w->copyright_label()->geometry().right(), 705 + 141 - 1);
  EXPECT_EQ(w->wait_button()->geometry(), QRect(415, 526, 60, 20));
}

TEST_F(AppTest, ModulesNotBuiltShowDisabledButtons) {
  start();
  EXPECT_TRUE(w->menu(1)->isEnabled());     // ups
  EXPECT_TRUE(w->menu(6)->isEnabled());     // scale
  EXPECT_TRUE(w->menu(199)->isEnabled());   // script
  EXPECT_FALSE(w->menu(2)->isEnabled());    // centre_pin, not built
  EXPECT_FALSE(w->menu(100)->isEnabled());  // pdf_info, not built
  // Pressing it anyway (as code may) lists nothing.
  w->menu_Action(2);
  EXPECT_TRUE(Module1::openwindows.isEmpty());
}

TEST_F(AppTest, SecondStartLeavesExistingSupportFilesAlone) {
  // Content that is plainly no PDF, so a rewritten start page could not pass for the old file.
  write_support_file("start_pdfo.pdf", "changed by the user");
  start();
  EXPECT_EQ(read_support_file("start_pdfo.pdf"), QByteArray("changed by the user"));
  EXPECT_TRUE(QFileInfo(support_file("scripts")).isDir());
}

TEST_F(AppTest, ImpossibleSupportFolderGivesOneMessageAndWritesNothing) {
  // The data folder lies under a plain file, so the support folder cannot be made.
  QFile blocker(data_home->path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Replaces the folder chosen in SetUp, which sets the variable anew for the next test. A
  // directory cannot be made beneath a plain file, so this fails even for a user with full rights.
  qputenv("XDG_DATA_HOME", (data_home->path() + "/blocker/data").toUtf8());

  start();
  EXPECT_TRUE(w->install_failed());
  EXPECT_EQ(prompts.log, QStringList{"msg: Unable to install application."});
  // The paths stay empty after the failure, so later code has no location to write to.
  EXPECT_TRUE(Module1::pref_folder.isEmpty());
  EXPECT_TRUE(Module1::start_pdf_folder.isEmpty());
  // The failed start schedules the window's own deletion, which takes effect here; w dangles from
  // then on and is cleared at the end.
  flush_deletes();
  EXPECT_FALSE(main_menu::exists());  // the window closed itself without a question
  EXPECT_EQ(prompts.log.size(), 1);
  w = nullptr;
}

TEST_F(AppTest, DefaultsFileFontIsKeptEvenWhenNotInstalled) {
  // The style is empty and the size is 0, so both fall back, to Normal and 10, while the unknown
  // family name is kept.
  write_support_file("defaults.txt", "default_font~No Such Font Family,,0\n");
  start();
  EXPECT_EQ(Module1::default_font, "No Such Font Family");
  EXPECT_EQ(Module1::default_style, "Normal");
  EXPECT_EQ(Module1::default_size, 10);
}

TEST_F(AppTest, AskingForTheMainWindowAgainGivesTheSameWindow) {
  start();
  // A repeated opening would put the field back to the tolerance read at the start, so the typed 3
  // would be lost.
  w->tolerance()->setText("3");
  EXPECT_EQ(main_menu::instance(), w);
  EXPECT_EQ(w->tolerance()->text(), "3");  // nothing ran again
}

TEST_F(AppTest, PdfObjectExistsWhenTheWindowHasOpenedWithTheStartPdfAsImportFile) {
  // reset_globals leaves pdfo alone, so an object from an earlier test may still be there.
  // Removing it makes start() build one; deleting a null pointer is harmless.
  delete Module1::pdfo;
  Module1::pdfo = nullptr;
  start();
  ASSERT_NE(Module1::pdfo, nullptr);
  // The single A4 page is that of start_pdfo.pdf, which shows that the file was loaded as input.
  EXPECT_EQ(Module1::pdfo->GetInPageCount(), 1);
  const PdfRect media = Module1::pdfo->GetInBBox(1, PdfLib::kMediaBox);
  EXPECT_NEAR(media.Width(), 595.28, 0.01);
  EXPECT_NEAR(media.Height(), 841.89, 0.01);
}

TEST_F(AppTest, PdfObjectIsMadeEvenWhenTheStartPdfCannotBeOpened) {
  delete Module1::pdfo;
  Module1::pdfo = nullptr;
  // An existing file is not replaced at the start, so the opening really meets this unreadable
  // content; it must carry on without a message.
  write_support_file("start_pdfo.pdf", "not a PDF");
  start();
  EXPECT_NE(Module1::pdfo, nullptr);
  EXPECT_TRUE(prompts.log.isEmpty());
}

TEST_F(AppTest, LogoIsDrawnOnceAndKept) {
  const QPixmap first = VORANTESmall();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), QSize(50, 50));
  // Equal cache keys mean that both pixmaps share the same data, which two separate drawings of
  // the same picture would not.
  EXPECT_EQ(VORANTESmall().cacheKey(), first.cacheKey());
}

TEST_F(AppTest, DefaultFontIsTheFirstStandardFamilyTheSystemReallyHas) {
  start();
  // fontconfig answers any name with some substitute; that must not count as having the font.
  EXPECT_FALSE(pdf_layer_has_font("No Such Family Xyzzy"));
  for (const char* candidate : {"Helvetica", "Arial", "Courier"}) {
    if (pdf_layer_has_font(candidate)) {
      // The candidates are in order of preference: on a system with both Arial and Courier but no
      // Helvetica, Arial is expected and the test ends there.
      EXPECT_EQ(Module1::default_font, candidate);
      return;
    }
  }
  // Reached when none of the three is present. value(0) gives an empty string for an empty list,
  // so a system without fonts passes too.
  EXPECT_EQ(Module1::default_font, Module1::fonts.value(0));
}

TEST(SystemFonts, FoundryMarksAreDroppedAndEachFamilyListedOnce) {
  // Qt names a family that several foundries supply "Name [Foundry]"; the font list offers names
  // a font can be asked for by, each once, in the system's order.
  EXPECT_EQ(plain_font_families({"C059 [UKWN]", "C059 [urw]", "DejaVu Sans", "Nimbus Sans [URW ]", "nimbus sans",
                                 "Odd [Name] Font", "Sans Serif"}),
            (QStringList{"C059", "DejaVu Sans", "Nimbus Sans", "Odd [Name] Font", "Sans Serif"}));
}

TEST_F(AppTest, SystemFontListHoldsPlainFamilyNames) {
  start();
  ASSERT_FALSE(Module1::fonts.isEmpty());
  EXPECT_EQ(Module1::fonts.filter(QStringLiteral(" [")), QStringList());
  // removeDuplicates() returns how many entries it took out, so 0 means that the list was already
  // free of repeats.
  EXPECT_EQ(Module1::fonts.removeDuplicates(), 0);
}

TEST_F(AppTest, DefaultFontIsOfferedInTheFontMenusAndSurvivesTheDefaultsWindow) {
  start();
  const QString font = Module1::default_font;
  ASSERT_FALSE(font.isEmpty());
  if (!pdf_layer_has_font(font)) GTEST_SKIP() << "no font the PDF layer can draw";
  // The comparison ignores case because the system may spell the family differently from the
  // standard name.
  EXPECT_TRUE(Module1::fonts.contains(font, Qt::CaseInsensitive));
  // Opening the defaults window selects the default font in its menu; it must not fall back to the
  // list's first font.
  defaults* d = defaults::instance();
  // Called directly, so the opening code runs without a modal loop that would hold up the test.
  d->Event_Open();
  EXPECT_EQ(Module1::default_font.compare(font, Qt::CaseInsensitive), 0);
  // Filling the menus must not count as an edit, which would enable saving.
  EXPECT_FALSE(d->save_button->isEnabled());
  d->close();
  // TearDown looks after the main window; whatever this close leaves for deletion is cleared here.
  flush_deletes();
}
