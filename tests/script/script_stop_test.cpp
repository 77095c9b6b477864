// Replays through the program's own windows that meet a file a step cannot take: a step that stops at
// a file, or hands on none, ends the pass with a message naming the step and the file, and no later
// step runs on what it left.
#include "script_test_support.h"

#include "app/window_list.h"
#include "shared/module1.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include "shared/frame/module_window.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QFileInfo>
#include <QPushButton>

namespace {

class ScriptStop : public ScriptWithWindows {
protected:
  void SetUp() override {
    ScriptWithWindows::SetUp();
    // A step window that waits for a drop would hold the test for ever: it is counted and closed.
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* m = qobject_cast<module_window*>(top);
        if (m && m->isVisible() && !m->job_running() && Module1::files.isEmpty()) {
          waited << m->window_name();
          m->close();
        }
      }
    });
    watch_.start(300);
  }
  void TearDown() override {
    watch_.stop();
    ScriptWithWindows::TearDown();
    register_windows();
  }

  // Two A4 pages; `mixed`: the second is A5.
  QString pdf(const QString& name, bool mixed = false) {
    FixturePage a4;
    FixturePage second = a4;
    if (mixed) {
      second.w = 419.53;
      second.h = 595.28;
    }
    EXPECT_TRUE(write_fixture(file(name), {a4, second}));
    return file(name);
  }

  // Executes script A over the files, as a user's press of Execute does.
  void execute(const QStringList& paths) {
    script* w = open();
    select(w, "A");
    prompts.log.clear();
    for (const QString& p : paths) w->add_file_row(p);
    w->file_list_Change();
    w->execute_button->click();
  }

  QStringList waited;  // the step windows that waited for a drop

private:
  QTimer watch_;
};

const char* const kStamp = "add_text\nprefix_text~No. |num_start~1\n";
const char* const kRotate = "rotate\nrotate_flip~1,0|rot~0\n";
const char* const kDuplexNup =
    "ups\nduplex~1|sh_wd~500.00mm|sh_ht~700.00mm|prt_wd~480.00mm|prt_ht~680.00mm|\n";

} // namespace

TEST_F(ScriptStop, AStepThatStopsAtAFileEndsThePassThere) {
  struct Case {
    const char* name;
    QByteArray nup;         // the N-up step
    const char* damaged;    // the inputs that are damaged ("" none, "c", "all")
    const char* mixed;      // the input with pages of two sizes
    const char* messages;   // the messages, joined by " / "; "Unable…" reasons cut at their first line
    const char* files;      // the step chain at the end
    bool later_step_runs;   // the step after the N-up step ran
  } cases[] = {
      {"N-up stops at a file of mixed sizes", kDuplexNup, "", "c",
       "Pages 1 and 2 are of different sizes.\rThe script stopped at step 3 (ups) on c_text_rotated.pdf.",
       "a_text_rotated_ups.pdf,b_text_rotated_ups.pdf,d_text_rotated.pdf", false},
      {"N-up refuses before its first file",
       "ups\nsh_wd~300.00mm|sh_ht~700.00mm|prt_wd~480.00mm|prt_ht~680.00mm|\n", "", "",
       "Improper Print area\rThe script stopped at step 3 (ups) on a_text_rotated.pdf.",
       "a_text_rotated.pdf,b_text_rotated.pdf,c_text_rotated.pdf,d_text_rotated.pdf", false},
      {"the stamp fails for every file", kDuplexNup, "all", "",
       "Unable to open a.pdf / Unable to open b.pdf / Unable to open c.pdf / "
       "Unable to open d.pdf…The script stopped at step 1 (add_text) on d.pdf.",
       "", false},
      {"one file of four fails: the others go on", kDuplexNup, "c", "", "Unable to open c.pdf",
       "a_text_rotated_ups.pdf>split,b_text_rotated_ups.pdf>split,d_text_rotated_ups.pdf>split", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandIns later({"split"});  // a step that would wait for a drop when handed no file
    write_script("A", QByteArray(kStamp) + kRotate + c.nup + "split\nk~1\n");
    const QString folder = file(c.name);
    QDir().mkpath(folder);
    QStringList inputs;
    for (const char* n : {"a", "b", "c", "d"}) {
      const QString name = QString(c.name) + "/" + n + ".pdf";
      const bool damaged = QString(c.damaged) == "all" || QString(c.damaged) == n;
      if (damaged)
        ASSERT_TRUE(write_damaged_pdf(file(name)));
      else
        pdf(name, QString(c.mixed) == n);
      inputs << file(name);
    }
    waited.clear();
    execute(inputs);
    EXPECT_TRUE(waited.isEmpty()) << waited.join(", ").toStdString() << " waited for a drop";

    QStringList shown;
    for (QString m : prompts.messages()) {
      // A reading failure's reason is the layer's; what matters here is its first line and the last.
      m.replace('\n', '\r');
      const QStringList lines = m.split('\r');
      if (m.startsWith("Unable")) m = lines.size() > 2 ? lines.first() + "…" + lines.last() : lines.first();
      shown << m;
    }
    EXPECT_EQ(shown.join(" / ").toStdString(), c.messages);
    EXPECT_EQ(names(Module1::files).toStdString(), c.files);
    EXPECT_EQ(!later.log.isEmpty(), c.later_step_runs) << later.log.join("; ").toStdString();
    EXPECT_EQ(Module1::run_mode, "");
    for (QString f : Module1::files) {
      f.remove(">split");
      QString check;
      EXPECT_TRUE(qpdf_check(f, &check)) << check.toStdString();
    }
    script::existing()->close();
  }
}

// A chain of rotations of one file: each adds "_rotated" to the name until the output name outgrows
// what the file system takes (255 bytes), here at step 6, whose writer then fails for the only file;
// the pass ends there instead of leaving the next window waiting for a drop.
TEST_F(ScriptStop, AChainOfRotationsEndsWhereTheNameOutgrowsTheFileSystem) {
  StandIns later({"split"});
  QByteArray text;
  for (int k = 0; k < 10; ++k) text += kRotate;
  write_script("A", text + "split\nk~1\n");
  const QString base = QString("n").repeated(211);  // 211 + 5 * 8 + 4 = 255 bytes after step 5
  waited.clear();
  execute({pdf(base + ".pdf")});
  EXPECT_TRUE(waited.isEmpty()) << waited.join(", ").toStdString() << " waited for a drop";
  EXPECT_TRUE(later.log.isEmpty());
  ASSERT_EQ(prompts.messages().size(), 1);
  const QString last_written = base + QString("_rotated").repeated(5) + ".pdf";
  EXPECT_TRUE(prompts.messages()[0].endsWith("\rThe script stopped at step 6 (rotate) on " + last_written + "."))
      << prompts.messages()[0].toStdString();
  EXPECT_TRUE(Module1::files.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(file(last_written)));
}
