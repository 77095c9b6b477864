// The module window frame: drop, dialog, drag colours, the script button's branches, the timer,
// closing, and what happens when a writer throws.
#include "shared/frame/drop_button.h"
#include "shared/frame/module_window.h"
#include "shared/module1.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

namespace {

int g_jobs = 0;  // survives a window that closed itself (and was discarded)

// Fills in the two hooks that the frame calls: do_action records each job with the list it ran on,
// and precheck can be made to refuse. The counters show whether the frame got as far as calling
// them.
class test_window : public module_window {
public:
  test_window() : module_window(QStringLiteral("ups"), QStringLiteral("Impose Pages")) {}
  bool size_ok = true;
  int jobs = 0;
  QList<QStringList> job_files;
  // Runs inside do_action, so a test can press buttons, close the window or throw while the frame
  // counts the job as running.
  std::function<void(test_window*)> during_job;
  int prechecks = 0;

  void do_action() override {
    ++jobs;
    ++g_jobs;
    job_files << Module1::files;
    if (during_job) during_job(this);
  }
  bool precheck() override {
    ++prechecks;
    if (!size_ok) Module1::msgbox(QStringLiteral("Please specify Sheet size and Print area"));
    return size_ok;
  }
};

// Runs an event loop for the given time; without one, the window's timer could not fire.
void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The caller owns the result. The paths need not exist, as only their names are looked at.
QMimeData* files_mime(const QStringList& paths) {
  auto* m = new QMimeData;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  m->setUrls(urls);
  return m;
}

class FrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::run_mode.clear();
    Module1::wait = false;
    Module1::files.clear();
    // "ups" is the name the test window is built with, and the entry that closing it takes out.
    Module1::openwindows = {QStringLiteral("main"), QStringLiteral("ups"), QStringLiteral("defaults")};
    Module1::copyright = QStringLiteral("Copyright line");
    w = new test_window;
  }
  // A window that discarded itself has already set the QPointer to null, and deleting null does
  // nothing.
  void TearDown() override { delete w.data(); }
  ScriptedPrompter prompts;
  QPointer<test_window> w;
};

} // namespace

TEST_F(FrameTest, DropReplacesTheListInDragOrderAndRunsOneJob) {
  // Longer than the dropped list, so any old entry that was kept or merged would show.
  Module1::files = {"/a/1.pdf", "/a/2.pdf", "/a/3.pdf", "/a/4.pdf", "/a/5.pdf"};
  w->action_button_DropObject({"/x/c.pdf", "/x/a.pdf", "/x/b.PDF"});
  EXPECT_EQ(Module1::files, QStringList({"/x/c.pdf", "/x/a.pdf", "/x/b.PDF"}));
  ASSERT_EQ(w->jobs, 1);
  EXPECT_EQ(w->job_files[0], Module1::files);
}

TEST_F(FrameTest, FailedSizeCheckLeavesTheListAndStartsNothing) {
  Module1::files = {"/a/1.pdf", "/a/2.pdf"};
  w->size_ok = false;
  w->action_button_DropObject({"/x/c.pdf"});
  // The drop and the button are both tried. Two messages mean that each ran the size check, and it
  // has to come before the list is replaced or a file dialog opens.
  w->action_button_Action();
  EXPECT_EQ(Module1::files, QStringList({"/a/1.pdf", "/a/2.pdf"}));
  EXPECT_EQ(w->jobs, 0);
  EXPECT_TRUE(prompts.log.filter("open: ").isEmpty());  // no dialog either
  EXPECT_EQ(prompts.messages().size(), 2);
}

TEST_F(FrameTest, DialogCancelChangesNothingAndAChoiceRunsTheJob) {
  Module1::files = {"/a/1.pdf"};
  w->action_button_Action();  // no answer queued: cancelled
  EXPECT_EQ(prompts.log, QStringList({"open: Select PDF files to be modified"}));
  EXPECT_EQ(Module1::files, QStringList({"/a/1.pdf"}));
  EXPECT_EQ(w->jobs, 0);

  prompts.open_answers << QStringList({"/d/x.pdf", "/d/y.pdf"});
  w->action_button_Action();
  EXPECT_EQ(Module1::files, QStringList({"/d/x.pdf", "/d/y.pdf"}));
  EXPECT_EQ(w->jobs, 1);
}

TEST_F(FrameTest, ResumeRunsOnTheListWithoutADialog) {
  // With wait set, the button means resume: the job takes the list as it stands, where it would
  // otherwise ask for files.
  Module1::wait = true;
  Module1::files = {"/a/1.pdf"};
  w->action_button_Action();
  EXPECT_EQ(w->jobs, 1);
  EXPECT_TRUE(prompts.log.filter("open: ").isEmpty());
}

TEST_F(FrameTest, DragColoursFollowTheFirstFilesExtension) {
  // The lists are mixed on purpose: a PDF first gives green whatever follows, and another file
  // first gives red even with a PDF behind it. The upper-case ending counts as PDF.
  std::unique_ptr<QMimeData> pdf(files_mime({"/d/leaflet.PDF", "/d/x.ai"}));
  std::unique_ptr<QMimeData> other(files_mime({"/d/leaflet.ai", "/d/x.pdf"}));
  QMimeData text;
  text.setText("plain");

  EXPECT_FALSE(w->action_button_DragEnter(pdf.get()));
  EXPECT_EQ(w->action_button->caption_color(), QColor(0, 255, 0));
  w->action_button_DragExit();
  EXPECT_EQ(w->action_button->caption_color(), QColor(0, 0, 0));
  EXPECT_FALSE(w->action_button_DragEnter(other.get()));
  EXPECT_EQ(w->action_button->caption_color(), QColor(255, 0, 0));
  w->action_button_DragEnter(&text);  // no file: nothing changes
  EXPECT_EQ(w->action_button->caption_color(), QColor(255, 0, 0));
  // A drop ends the drag without a leave event, so it has to put the caption back to black itself.
  w->action_button_DropObject({"/d/x.pdf"});
  EXPECT_EQ(w->action_button->caption_color(), QColor(0, 0, 0));

  // Only local PDF files are taken from a drop.
  std::unique_ptr<QMimeData> mixed(files_mime({"/d/a.ai", "/d/b.pdf", "/d/c.Pdf"}));
  // This address ends in .pdf but is not a local file, so the ending alone must not be enough.
  mixed->setUrls(mixed->urls() << QUrl("https://example.invalid/remote.pdf"));
  EXPECT_EQ(drop_button::pdf_files(mixed.get()), QStringList({"/d/b.pdf", "/d/c.Pdf"}));
}

TEST_F(FrameTest, ScriptButtonBranches) {
  Module1::run_mode = "r";
  w->show();
  // Empty list: the window waits.
  w->script_button_Action();
  EXPECT_EQ(w->jobs, 0);
  EXPECT_TRUE(w->isVisible());
  // Wait step pending: RESUME.
  Module1::files = {"/a/1.pdf"};
  // The pending wait step wins over the filled list: the button only changes its caption, and no
  // job starts.
  Module1::wait = true;
  w->script_button_Action();
  EXPECT_EQ(w->jobs, 0);
  EXPECT_EQ(w->action_button->text(), "RESUME");
  // Otherwise: the job runs and the window closes.
  Module1::wait = false;
  w->script_button_Action();
  EXPECT_EQ(w->jobs, 1);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(FrameTest, TimerPressesTheScriptButtonOnlyWhileReplaying) {
  Module1::files = {"/a/1.pdf"};
  w->show();
  EXPECT_EQ(w->copyright_label->text(), "Copyright line");
  spin(250);
  EXPECT_EQ(w->jobs, 0);  // interactive: the timer does nothing
  // The first window is removed before the mode changes, so that it cannot add to the count below.
  delete w.data();

  Module1::run_mode = "R";
  g_jobs = 0;
  w = new test_window;
  w->show();
  EXPECT_EQ(g_jobs, 0);  // not before 100 ms
  // Well beyond the 100 ms of the timer, so a slow machine still sees the job run and the window
  // go.
  spin(250);
  EXPECT_EQ(g_jobs, 1);
  EXPECT_TRUE(w.isNull());  // the replayed job closed and discarded the window
}

TEST_F(FrameTest, ClosingRemovesOneNameAndOnlyOnce) {
  // The list now holds "ups" twice, as with two windows of the same name. Closing takes out the
  // first entry only, which leaves main, defaults, ups.
  Module1::openwindows << QStringLiteral("ups");
  w->show();
  w->close();
  EXPECT_EQ(Module1::openwindows, QStringList({"main", "defaults", "ups"}));
  // close() has already ended the dialog. A second ending must not remove the entry that belongs
  // to the other window.
  w->done(0);
  EXPECT_EQ(Module1::openwindows, QStringList({"main", "defaults", "ups"}));
}

TEST_F(FrameTest, NoSecondJobAndNoClosingWhileAJobRuns) {
  Module1::files = {"/a/1.pdf"};
  w->show();
  // Tries each way to start a second job, and then to close, from within the running one. The
  // frame must ignore them all: a job started here would call this handler again, and a drop would
  // replace the list in use.
  w->during_job = [](test_window* t) {
    t->action_button_DropObject({"/x/other.pdf"});
    t->action_button_Action();
    t->script_button_Action();
    t->close();
    EXPECT_TRUE(t->isVisible());
    EXPECT_TRUE(t->job_running());
  };
  w->action_button_DropObject({"/x/first.pdf"});
  EXPECT_EQ(w->jobs, 1);
  EXPECT_EQ(Module1::files, QStringList({"/x/first.pdf"}));
  // A plain close() during the job is dropped and not made up for afterwards, unlike
  // request_close() below, which is remembered until the job ends.
  EXPECT_TRUE(w->isVisible());
  // A close asked for during the job happens when it ends.
  w->during_job = [](test_window* t) { t->request_close(); EXPECT_TRUE(t->isVisible()); };
  w->action_button_DropObject({"/x/second.pdf"});
  EXPECT_FALSE(w->isVisible());
}

TEST_F(FrameTest, AWriterThatThrowsIsReportedAndLeavesNoOutput) {
  TestDir dir;
  const QString input = dir.file("in.pdf");
  const QString output = dir.file("in_ups.pdf");
  // run_writer takes the input path, a function that gives the output path, and the writer itself.
  // The writer here leaves half a file and then throws, so the frame has to delete that file,
  // return false and report the input's bare name with the exception's text.
  bool ok = w->run_writer(input, [&] { return output; }, [&]() -> bool {
    QFile f(output);
    f.open(QIODevice::WriteOnly);
    f.write("%PDF-1.4 half");
    f.close();
    throw std::runtime_error("disk on fire");
  });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(QFile::exists(output));
  EXPECT_EQ(prompts.messages(), QStringList({"Unable to process in.pdf\rdisk on fire"}));

  // An output that was there before and that the failed run did not touch stays.
  QFile keep(output);
  keep.open(QIODevice::WriteOnly);
  keep.write("earlier");
  keep.close();
  // An int is not a std::exception, so it must be caught separately. The output existed before and
  // is unchanged, and deleting it here would lose an earlier result.
  ok = w->run_writer(input, [&] { return output; }, []() -> bool { throw 42; });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(QFile::exists(output));

  // A writer's own result passes through.
  EXPECT_TRUE(w->run_writer(input, [&] { return output; }, [] { return true; }));
}

TEST_F(FrameTest, ProgressLivesInsideTheActionButton) {
  EXPECT_EQ(w->progress->parentWidget(), w->action_button);
  EXPECT_EQ(w->progress->maximum(), 100);
  w->show();
  // A child widget is visible only when its parent is, so the window is shown first; the bar must
  // then still be hidden until progress is reported.
  EXPECT_FALSE(w->progress->isVisible());
  w->show_progress(40);
  EXPECT_TRUE(w->progress->isVisible());
  EXPECT_EQ(w->progress->value(), 40);
  w->hide_progress();
  EXPECT_FALSE(w->progress->isVisible());
  // Hiding also resets the value, so the next job does not start with the old 40.
  EXPECT_EQ(w->progress->value(), 0);
}

TEST_F(FrameTest, NothingEscapesTheJobHandler) {
  Module1::files = {"/a/brochure.pdf"};
  w->during_job = [](test_window* t) {
    // The message takes its file name from this field, which the job sets before it fails.
    t->pdf_file->setText("brochure.pdf");
    t->show_phase("Placing pages.");
    throw std::runtime_error("bad page tree");
  };
  w->show();
  w->script_button_Action();  // the script button closes the window whatever the outcome
  EXPECT_EQ(prompts.messages(), QStringList({"Unable to process brochure.pdf\rbad page tree"}));
  // The running mark has to be cleared on the way out of an exception as well. If it stayed set,
  // the frame would refuse further jobs and would not close.
  EXPECT_FALSE(w->job_running());
  EXPECT_FALSE(w->isVisible());
}

// Straight to the widget's event handling: outside a real drag the application does not route
// drop events.
static void deliver(QWidget* widget, QEvent* event) { static_cast<QObject*>(widget)->event(event); }

TEST_F(FrameTest, RealDragAndDropEventsReachTheHandlers) {
  w->show();
  std::unique_ptr<QMimeData> data(files_mime({"/d/a.ai", "/d/b.pdf"}));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  // deliver goes through QObject because event() is public there and protected in QWidget; being
  // virtual, it still reaches the button's own handling.
  deliver(w->action_button, &enter);
  EXPECT_EQ(w->action_button->caption_color(), QColor(255, 0, 0));  // the first file decides the colour
  QDragLeaveEvent leave;
  deliver(w->action_button, &leave);
  EXPECT_EQ(w->action_button->caption_color(), QColor(0, 0, 0));

  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  deliver(w->action_button, &drop);
  ASSERT_EQ(w->jobs, 1);
  // Colour and contents follow different rules: the same data showed red for its first file, yet
  // the drop picks out b.pdf and runs.
  EXPECT_EQ(Module1::files, QStringList({"/d/b.pdf"}));  // only the PDF is taken

  std::unique_ptr<QMimeData> none(files_mime({"/d/a.ai"}));
  QDropEvent refused(QPointF(5, 5), Qt::CopyAction, none.get(), Qt::LeftButton, Qt::NoModifier);
  deliver(w->action_button, &refused);
  // A drop without any PDF must neither start a job nor empty the list left by the drop before it.
  EXPECT_EQ(w->jobs, 1);
  EXPECT_EQ(Module1::files, QStringList({"/d/b.pdf"}));
}
