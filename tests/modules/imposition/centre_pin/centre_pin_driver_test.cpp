// The booklet job driver: the section checks, a damaged file among good ones in every run mode,
// the end messages, drag feedback and the open dialog.
#include "centre_pin_test_support.h"

#include "shared/frame/drop_button.h"
#include "shared/pdf/pdflib.h"
#include "shared/script_step.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTextStream>
#include <QUrl>

namespace {

// The fixture puts real PDFs, whole or damaged, in the test directory and hands back their paths,
// so a test can drive the window with files and then look for each output beside its input. The
// prompt log and the run state in Module1 outlive a single window, so a test that opens several
// clears the log between them and ends the run mode itself.
class CentrePinDriver : public CentrePinTest {
protected:
  // Every page is A5 in points, because the plan refuses a file of mixed page sizes. A failed
  // write is reported with EXPECT, since ASSERT returns without a value and won't compile in a
  // function that returns a string.
  QString book(const QString& name, int pages = 8) {
    FixturePage p;
    p.w = 419.53;
    p.h = 595.28;
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture_repeated(path, p, pages));
    return path;
  }
  QString broken(const QString& name) {
    const QString path = dir.file(name);
    EXPECT_TRUE(write_damaged_pdf(path));
    return path;
  }
  // A replay standing at the booklet step's parameter line.
  void start_replay(const QByteArray& parameters) {
    QFile f(dir.file("play.sts"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("centre_pin\n" + parameters + "\n");
    // Closing flushes the step to disk before the same path is opened for reading.
    f.close();
    Module1::run_mode = "r";
    Module1::script_file.file = std::make_unique<QFile>(dir.file("play.sts"));
    ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
    // The text stream holds only a raw pointer to the file, so the file object has to outlive it.
    Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
    // Takes the step name off the stream, so the next read gives the parameters.
    script_step::read_line(*Module1::script_file.stream);
  }
  // Drops the four characters of ".pdf", so "b.pdf" becomes "b_imposed.pdf" in the same directory.
  // The input name must end in a four-character extension.
  static QString out(const QString& in) { return in.chopped(4) + "_imposed.pdf"; }
};

}  // namespace

TEST_F(CentrePinDriver, SectionChecksStopBeforeAnyFile) {
  struct Case {
    const char *sec, *min, *custom, *message;
  } cases[] = {
      {"6", "", "", "Pages per section should be in multiples of 4."},
      {"-6", "", "", "Pages per section should be in multiples of 4."},
      {"", "2", "", "Minimum pages per section should be in multiples of 4."},
      {"", "", "8x16,2x10", "Pages/Section should be in multiples of 4."},
  };
  const QString in = book("a.pdf");
  for (const Case& c : cases) {
    centre_pin* w = open();
    w->sec_pages->setText(c.sec);
    w->custom_sec->setText(c.custom);
    w->min_pages->setText(c.min);
    // Cleared after the fields are filled, so the exact comparison below sees only what do_action
    // logs.
    prompts.log.clear();
    Module1::files = {in};
    w->do_action();
    EXPECT_EQ(prompts.log, QStringList({QString("msg: ") + c.message}));
    // A refused job keeps its file in the list and writes nothing.
    EXPECT_EQ(Module1::files, QStringList({in}));
    EXPECT_FALSE(QFile::exists(out(in)));
    delete w;
  }

  // Passing fields reach the writer: 16 pages in sections of 16, or of "8.9" read as 8.
  const QString sixteen = book("b.pdf", 16);
  for (const char* sec : {"16", "8.9", ""}) {
    centre_pin* w = open();
    w->sec_pages->setText(sec);
    prompts.log.clear();
    w->action_button_DropObject({sixteen});
    ASSERT_EQ(prompts.messages().size(), 1) << sec;
    // Only the start is compared, because a sectioned file carries its section details after this
    // sentence.
    EXPECT_TRUE(prompts.messages()[0].startsWith("Imposed file b_imposed.pdf created.")) << sec;
    delete w;
  }
}

TEST_F(CentrePinDriver, OneSectionedFileGivesItsSectionDetails) {
  centre_pin* w = open();
  w->sec_pages->setText("16");
  // Forty pages in sections of 16 make two full sections with 8 pages over. Those become two
  // sections of 4 standing before the last full one, hence 1x16,2x4,1x16.
  w->action_button_DropObject({book("sections.pdf", 40)});
  EXPECT_EQ(prompts.messages(),
            QStringList({"Imposed file sections_imposed.pdf created.\rSection details : 1x16,2x4,1x16"}));
  EXPECT_EQ(w->pdf_file->text(), "");
  EXPECT_EQ(w->action_button->text(), "Impose Pages");

  // A saddle-stitched job after it shows no earlier details.
  prompts.log.clear();
  // The same window is used again on purpose: details kept from the first job would show up in the
  // second message.
  w->sec_pages->setText("");
  w->action_button_DropObject({book("plain.pdf")});
  EXPECT_EQ(prompts.messages(), QStringList({"Imposed file plain_imposed.pdf created."}));
}

// A damaged file first, in the middle or last, in each run mode: the others are imposed, the
// damaged one leaves the list, the step is recorded once, and the end message counts what was made.
TEST_F(CentrePinDriver, DamagedFileAmongGoodOnes) {
  // The empty mode is an ordinary run, "n" records the step and "r" replays one. With three places
  // for the damaged file that makes nine passes.
  for (const char* mode : {"", "n", "r"}) {
    for (int bad = 0; bad < 3; ++bad) {
      SCOPED_TRACE(QString("mode '%1', damaged file %2").arg(mode).arg(bad).toStdString());
      Module1::openwindows.clear();
      Module1::view_imposed = true;
      QStringList ins;
      for (int i = 0; i < 3; ++i) {
        const QString name = QString("f%1.pdf").arg(i);
        ins << (i == bad ? broken(name) : book(name));
      }
      QStringList good = ins;
      good.removeAt(bad);
      // The passes share file names, so an output left by an earlier pass would satisfy the
      // existence checks below.
      for (const QString& in : ins) QFile::remove(out(in));
      prompts.log.clear();

      if (QString(mode) == "n") start_recording();
      if (QString(mode) == "r") {
        Module1::view_imposed = false;  // the runner turns it off
        start_replay("hor~0,1|before_last~1");
      }
      // The mode and the script stream are set up before the window opens, because a replaying
      // window reads its parameters while opening. QPointer turns null if the window is deleted
      // during the run, so the later checks don't touch a dead object.
      QPointer<centre_pin> w = open();
      if (QString(mode) == "r") {
        Module1::files = ins;
        w->script_button_Action();  // what the timer does
        EXPECT_TRUE(w.isNull() || !w->isVisible());
      } else {
        w->action_button_DropObject(ins);
      }

      const QStringList messages = prompts.messages();
      ASSERT_GE(messages.size(), 1);
      EXPECT_TRUE(messages[0].startsWith(QString("Unable to open f%1.pdf\r").arg(bad))) << messages[0].toStdString();
      // A replay reports the damaged file but gives no closing count.
      if (QString(mode) == "r")
        EXPECT_EQ(messages.size(), 1);
      else
        EXPECT_EQ(messages.mid(1), QStringList({"2 files imposed."}));
      EXPECT_FALSE(QFile::exists(out(ins[bad])));
      for (const QString& in : good) EXPECT_TRUE(QFile::exists(out(in)));
      if (QString(mode).isEmpty()) {
        EXPECT_EQ(Module1::files, good);
        // Of the two files made, only the last is opened for viewing.
        EXPECT_EQ(prompts.opened(), QStringList({out(good.last())}));
      } else {
        // When recording or replaying, the list ends up holding the files made; in an ordinary run
        // it keeps the inputs that succeeded.
        EXPECT_EQ(Module1::files, QStringList({out(good[0]), out(good[1])}));
      }
      if (QString(mode) == "n") {
        const QString text = recorded();
        EXPECT_EQ(text.count("centre_pin\n"), 1);
        EXPECT_TRUE(text.startsWith("centre_pin\nhor~1,0|")) << text.toStdString();
      }
      // The script file and run mode are global, so they are reset here before the next pass opens
      // its window.
      Module1::script_file.close();
      Module1::run_mode.clear();
      if (!w.isNull()) delete w.data();
    }
  }
}

TEST_F(CentrePinDriver, OnlyFileFailingGivesNoEndMessage) {
  centre_pin* w = open();
  const QString bad = broken("bad.pdf");
  w->action_button_DropObject({bad});
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to open bad.pdf"));
  // The failed file is dropped from the list even when nothing else is in it.
  EXPECT_TRUE(Module1::files.isEmpty());
  EXPECT_FALSE(QFile::exists(out(bad)));
  EXPECT_EQ(w->action_button->text(), "Impose Pages");
}

TEST_F(CentrePinDriver, DragColoursAndTheOpenDialog) {
  centre_pin* w = open();
  auto drag = [](const QString& file) {
    auto* m = new QMimeData;
    m->setUrls({QUrl::fromLocalFile(file)});
    return m;
  };
  // Neither file is written to disk, so the colour depends on the name alone, with the extension
  // matched in either case.
  std::unique_ptr<QMimeData> pdf(drag(dir.file("A.PDF"))), txt(drag(dir.file("a.txt")));
  w->action_button_DragEnter(pdf.get());
  EXPECT_EQ(w->action_button->caption_color(), QColor(0, 255, 0));
  w->action_button_DragEnter(txt.get());
  EXPECT_EQ(w->action_button->caption_color(), QColor(255, 0, 0));
  w->action_button_DragExit();
  EXPECT_EQ(w->action_button->caption_color(), QColor(0, 0, 0));

  // A cancelled dialog leaves the list as it was; a chosen file is imposed.
  Module1::files = {"/somewhere/else.pdf"};
  // No answer has been queued for the dialog yet, which the test prompts treat as a cancel.
  w->action_button_Action();
  EXPECT_EQ(prompts.log, QStringList({"open: Select PDF files to be modified"}));
  EXPECT_EQ(Module1::files, QStringList({"/somewhere/else.pdf"}));
  const QString in = book("chosen.pdf");
  prompts.open_answers << QStringList{in};
  w->action_button_Action();
  EXPECT_EQ(prompts.messages(), QStringList({"Imposed file chosen_imposed.pdf created."}));
  EXPECT_EQ(Module1::files, QStringList({in}));
}
