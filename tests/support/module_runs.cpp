/*
 * Opens the application's module windows with fixed settings and runs one job of theirs on a PDF,
 * so that a test can look at the files the job leaves. A job name picks a maker from a table; the
 * maker builds a WindowRun, which opens and sets its window when made and closes it when
 * destroyed. run_in_folder then empties a folder, puts the input in it, runs the job and lists
 * what else is there. The windows take settings and input from the static members of Module1,
 * which the fixtures' SetUp fills, so SetUp has to come before a run is made.
 */
#include "support/module_runs.h"
#include "support/placed_pages.h"

#include "modules/imposition/centre_pin/centre_pin.h"
#include "modules/imposition/single_copy/single_copy.h"
#include "modules/imposition/ss_perfect/ss_perfect.h"
#include "modules/imposition/tile/tile.h"
#include "modules/imposition/ups/ups.h"
#include "modules/info/pdf_info/pdf_info.h"
#include "modules/pages/blank_page/blank_page.h"
#include "modules/pages/combine/combine.h"
#include "modules/pages/duplicate/duplicate.h"
#include "modules/pages/join/join.h"
#include "modules/pages/list_pdf/list_pdf.h"
#include "modules/pages/page/page.h"
#include "modules/pages/resize/resize.h"
#include "modules/pages/rotate/rotate.h"
#include "modules/pages/scale/scale.h"
#include "modules/pages/split/split.h"
#include "modules/text/add_text/add_text.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/controls/page_list.h"
#include "shared/frame/module_window.h"
#include "shared/module1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <map>
#include <type_traits>

#include <unistd.h>

namespace {

// What module_run's caller adds to the usual settings of the window it opens.
std::function<void(QWidget*)> extra_setup;

// A window of class W, opened as the launcher opens it, set by `setup`, its job run by `job`.
template <class W>
class WindowRun final : public ModuleRun {
public:
  // A window of the same class left open is deleted before instance() is asked for one, so
  // settings from an earlier run do not carry over. The window is shown before it is set, and
  // extra_setup comes last, so where both set the same field the caller's value stands.
  WindowRun(std::function<void(W*)> setup, std::function<void(W*, const QString&)> job) : job_(std::move(job)) {
    if (W* old = W::existing()) delete old;
    w_ = W::instance();
    // The test is made at compile time, so a class outside module_window needs no window_name() to
    // be usable here.
    if constexpr (std::is_base_of_v<module_window, W>) Module1::openwindows << w_->window_name();
    w_->show();
    setup(w_);
    if (extra_setup) extra_setup(w_);
  }
  // Asks existing() again and does not delete w_, since the job may have closed and destroyed its
  // window, which would leave w_ dangling. The whole list of open windows is emptied, names added
  // by others included, so runs are meant to live one at a time.
  ~WindowRun() override {
    if (W* w = W::existing()) delete w;
    Module1::openwindows.clear();
  }
  void run(const QString& input) override { job_(w_, input); }

private:
  W* w_ = nullptr;
  std::function<void(W*, const QString&)> job_;
};

// The usual job: the file in Module1::files, as a drop leaves it, then the window's job loop.
template <class W>
void drop(W* w, const QString& input) {
  // Replaces the list, so files from an earlier run are not processed again.
  Module1::files = {input};
  w->do_action();
}

template <class W>
std::unique_ptr<ModuleRun> usual(std::function<void(W*)> setup) {
  return std::make_unique<WindowRun<W>>(std::move(setup), drop<W>);
}

// The sh and prt fields get the same 700 by 900. Shared by the three ups jobs; the turn and tumble
// variants call it first and then tick their own box on top.
void ups_sheet(ups* u) {
  u->duplex->setChecked(false);
  u->auto_rotate->setChecked(false);
  u->xg->setText("0");
  u->yg->setText("0");
  u->sh_wd->setText("700");
  u->sh_ht->setText("900");
  u->prt_wd->setText("700");
  u->prt_ht->setText("900");
  u->cut_marks->setChecked(false);
}

// The combining window on the input and the helper, in the mode that `box` ticks (concatenation
// when none).
std::unique_ptr<ModuleRun> combined(const QString& helper, QCheckBox* combine::*box) {
  // The job captures helper by value because it runs later, when the caller's string may be gone.
  // box is a pointer to a member of combine, so one function serves every mode; null leaves the
  // window's mode alone.
  return std::make_unique<WindowRun<combine>>([](combine*) {}, [helper, box](combine* w, const QString& input) {
    // Empties the list first, so each run holds exactly the input followed by the helper, in that
    // order.
    w->do_clear();
    w->add_file_row(input);
    w->add_file_row(helper);
    // A mode is chosen once the list holds the files it takes.
    if (box && !(w->*box)->isChecked()) (w->*box)->setChecked(true);
    w->do_action();
  });
}

}  // namespace

// U+2588 is the full block character, so blocks = 3 gives a prefix of three solid blocks; zero or
// less gives an empty one. x and y are texts, entered as a user would type them.
void block_stamp(add_text* w, int blocks, const char* x, const char* y) {
  w->prefix_text->setText(QString(blocks, QChar(0x2588)));
  w->num_start->setText("");
  w->text_size->setText("36");
  w->p_x->setText(x);
  w->p_y->setText(y);
  w->text_align->setCurrentText("Left");
}

namespace {

using Maker = std::function<std::unique_ptr<ModuleRun>(const QString& helper)>;

// Built on the first call and kept. It stores functions, not runs, because making a run opens its
// window at once. Only the combine jobs use the helper; the other makers ignore it.
const std::map<QString, Maker>& makers() {
  static const std::map<QString, Maker> all = {
      {"ups", [](const QString&) { return usual<ups>(ups_sheet); }},
      {"ups turn",
       [](const QString&) {
         return usual<ups>([](ups* u) {
           ups_sheet(u);
           u->turn->setChecked(true);
         });
       }},
      {"ups tumble",
       [](const QString&) {
         return usual<ups>([](ups* u) {
           ups_sheet(u);
           u->tumble->setChecked(true);
         });
       }},
      {"centre_pin", [](const QString&) { return usual<centre_pin>([](centre_pin*) {}); }},
      {"single_copy",
       [](const QString&) {
         return usual<single_copy>([](single_copy* w) {
           w->cut_marks->setChecked(false);
           w->duplex->setChecked(false);
           for (measure* f : {w->sh_wd, w->prt_wd}) f->setText("700");
           for (measure* f : {w->sh_ht, w->prt_ht}) f->setText("900");
         });
       }},
      {"tile",
       [](const QString&) {
         return usual<tile>([](tile* w) {
           // Here the prt sizes are 50 less than the sh sizes both ways (250 against 300, 350
           // against 400), unlike the ups jobs, where they are equal.
           w->sh_wd->setText("300");
           w->sh_ht->setText("400");
           w->prt_wd->setText("250");
           w->prt_ht->setText("350");
           w->overlap->setText("10");
           w->info_space->setText("");
           w->duplex->setChecked(false);
           w->auto_rotate->setChecked(false);
         });
       }},
      {"ss_perfect", [](const QString&) { return usual<ss_perfect>([](ss_perfect*) {}); }},
      {"join", [](const QString&) { return usual<join>([](join*) {}); }},
      {"split", [](const QString&) { return usual<split>([](split*) {}); }},
      {"resize", [](const QString&) { return usual<resize>([](resize*) {}); }},
      {"resize bleed",
       [](const QString&) {
         return usual<resize>([](resize* w) {
           w->as_bleed->setChecked(true);
           for (measure_n* f : {w->topm, w->bottomm, w->leftm, w->rightm}) f->setText("9");
         });
       }},
      {"resize set",
       [](const QString&) {
         return usual<resize>([](resize* w) {
           // Only leftm and rightm are filled for this mode; topm and bottomm keep what the window
           // opened with.
           w->set_size->setChecked(true);
           w->anchor(4)->setChecked(true);
           w->leftm->setText("200");
           w->rightm->setText("300");
         });
       }},
      {"scale",
       [](const QString&) {
         return usual<scale>([](scale* w) {
           w->Percentage->setChecked(true);
           w->p_width->setText("50");
         });
       }},
      {"page select",
       [](const QString&) {
         return usual<page>([](page* w) {
           // The page jobs choose their option by index (0, 3, 5, 6 and 8), so renumbering the
           // options in that window would silently change what these job names run.
           w->even_odd(0)->setChecked(true);
           w->ex_pages->setText("2-1");
         });
       }},
      {"page split",
       [](const QString&) {
         return usual<page>([](page* w) {
           w->even_odd(6)->setChecked(true);
           w->ex_pages->setText("p");
         });
       }},
      {"page bw", [](const QString&) { return usual<page>([](page* w) { w->even_odd(8)->setChecked(true); }); }},
      {"page reverse", [](const QString&) { return usual<page>([](page* w) { w->even_odd(3)->setChecked(true); }); }},
      {"page delete",
       [](const QString&) {
         return usual<page>([](page* w) {
           w->even_odd(5)->setChecked(true);
           w->ex_pages->setText("3");
         });
       }},
      {"rotate", [](const QString&) { return usual<rotate>([](rotate*) {}); }},
      {"flip", [](const QString&) { return usual<rotate>([](rotate* w) { w->rotate_flip(1)->setChecked(true); }); }},
      {"duplicate", [](const QString&) { return usual<duplicate>([](duplicate*) {}); }},
      {"blank_page", [](const QString&) { return usual<blank_page>([](blank_page*) {}); }},
      {"add_text", [](const QString&) { return usual<add_text>([](add_text*) {}); }},
      // Stamped at half opacity: whether a page's group stays is told from the page itself.
      {"add_text translucent",
       [](const QString&) { return usual<add_text>([](add_text* w) { w->fill_opacity->setText("50"); }); }},
      {"combine", [](const QString& helper) { return combined(helper, nullptr); }},
      {"combine merge", [](const QString& helper) { return combined(helper, &combine::back_ground); }},
      {"combine attach", [](const QString& helper) { return combined(helper, &combine::join_hor); }},
      {"pdf_info",
       [](const QString&) {
         // This window gets the input straight through its drop handler, so neither Module1::files
         // nor do_action() is used.
         return std::make_unique<WindowRun<pdf_info>>(
             [](pdf_info*) {}, [](pdf_info* w, const QString& input) { w->action_button_DropObject({input}); });
       }},
      {"list_pdf",
       [](const QString&) {
         return std::make_unique<WindowRun<list_pdf>>([](list_pdf*) {}, [](list_pdf* w, const QString& input) {
           w->PushButton5_Action();
           w->file_list_DropObject({input});
         });
       }},
  };
  return all;
}

}  // namespace

// Names come in the map's sorted order, not the order of the table, and listing them opens no
// window. The "layer" job of job_output is not among them.
QStringList module_run_names() {
  QStringList names;
  for (const auto& [name, make] : makers()) names << name;
  return names;
}

// An unknown name gives null; otherwise the window is already open and set on return.
std::unique_ptr<ModuleRun> module_run(const QString& name, const QString& helper) {
  const auto it = makers().find(name);
  return it == makers().end() ? nullptr : it->second(helper);
}

std::unique_ptr<ModuleRun> module_run(const QString& name, const QString& helper,
                                      const std::function<void(QWidget*)>& extra) {
  // The makers have no parameter for extra, so it travels through this variable. WindowRun calls
  // it inside its constructor, which has finished when module_run returns; it is then reset so the
  // next plain run does not get it.
  extra_setup = extra;
  std::unique_ptr<ModuleRun> run = module_run(name, helper);
  extra_setup = nullptr;
  return run;
}

// Module1's members are static and outlive a test, so each one used here is assigned or cleared
// anew for every test.
void ModuleRunsTest::SetUp() {
  ModuleTestBase::SetUp();
  Module1::pref_unit = QStringLiteral("pt");
  Module1::size_tol = 1.0;
  Module1::unit_array = {"mm", "in", "cm", "pt"};
  Module1::fonts = {"Courier", "Helvetica", "Times"};
  Module1::font_types = {"Normal", "Bold", "Italic", "BoldItalic"};
  Module1::default_group_name.clear();
  Module1::default_group_val.clear();
  Module1::default_plate_name.clear();
  Module1::default_plate_val.clear();
  Module1::script_key.clear();
  Module1::script_var.clear();
}

void HelperRunsTest::SetUp() {
  ModuleRunsTest::SetUp();
  helper = plain_pages(QStringLiteral("helper.pdf"), 1, 300, 420);
}

// An unknown job fails the test, returns an empty list and leaves said untouched; otherwise said
// must not be null. Messages are joined into one line: "a\rb" and "c" become "a / b | c".
QStringList HelperRunsTest::run_job(const QString& job, const QByteArray& bytes, QString* said) {
  std::unique_ptr<ModuleRun> r = module_run(job, helper);
  if (!r) {
    ADD_FAILURE() << "no run " << job.toStdString();
    return {};
  }
  // runs goes up with each call, giving run0, run1 and so on, so the files of an earlier call in
  // the same test stay in place.
  const QStringList left = run_in_folder(*r, prompts, dir.file(QStringLiteral("run%1").arg(runs++)), "input.pdf", bytes);
  *said = prompts.messages().join(" | ").replace('\r', " / ");
  return left;
}

QStringList HelperRunsTest::run_job_on_file(const QString& job, const QString& source, QString* said) {
  std::unique_ptr<ModuleRun> r = module_run(job, helper);
  if (!r) {
    ADD_FAILURE() << "no run " << job.toStdString();
    return {};
  }
  auto place = [&](const QString& in) {
    // A hard link avoids copying a large source but works only within one file system, hence the
    // copy as a fallback. When linked, the input is the same file as source, not a duplicate.
    return ::link(QFile::encodeName(source).constData(), QFile::encodeName(in).constData()) == 0 || QFile::copy(source, in);
  };
  const QStringList left = run_in_folder(*r, prompts, dir.file(QStringLiteral("run%1").arg(runs++)), "input.pdf", place);
  *said = prompts.messages().join(" | ").replace('\r', " / ");
  return left;
}

QStringList run_in_folder(ModuleRun& run, ScriptedPrompter& prompts, const QString& folder, const QString& name,
                          const QByteArray& bytes) {
  return run_in_folder(run, prompts, folder, name, [&](const QString& in) { return write_bytes(in, bytes); });
}

// Deletes folder with all it holds, so it must be one the test can lose. An empty result means
// either that the job left nothing or that the folder or the input could not be made.
QStringList run_in_folder(ModuleRun& run, ScriptedPrompter& prompts, const QString& folder, const QString& name,
                          const std::function<bool(const QString&)>& place) {
  QDir(folder).removeRecursively();
  if (!QDir().mkpath(folder)) return {};
  const QString in = QDir(folder).filePath(name);
  if (!place(in)) return {};
  // Cleared just before the job, so the messages read afterwards belong to this run alone.
  prompts.log.clear();
  prompts.yes_no_answers = {true, true};
  run.run(in);
  QStringList left;
  // Hidden files and folders count too, so temporary files a job leaves behind appear in the
  // result.
  const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
  for (const QString& entry : QDir(folder).entryList(all, QDir::Name))
    if (entry != name) left << QDir(folder).filePath(entry);
  return left;
}

// Returns the path of the single PDF a job makes. None, or more than one, fails the test with the
// job's messages and gives an empty string. x and y matter only to "layer"; where opens each
// failure message to tell which case it was.
QString job_output(const QString& job, const QString& helper, ScriptedPrompter& prompts, const QString& folder,
                   const QString& name, const QByteArray& bytes, double x, double y, const std::string& where) {
  // "layer" opens no window and is not in the table: the input is written here and handed to
  // placed_on_sheets.
  if (job == QLatin1String("layer")) {
    QDir(folder).removeRecursively();
    const QString in = QDir(folder).filePath(name);
    if (!QDir().mkpath(folder) || !write_bytes(in, bytes)) {
      ADD_FAILURE() << where << ": the input cannot be written";
      return {};
    }
    return placed_on_sheets(in, QDir(folder).filePath(QStringLiteral("placed.pdf")), x, y);
  }
  std::unique_ptr<ModuleRun> r = module_run(job, helper);
  if (!r) {
    ADD_FAILURE() << where << ": no job " << job.toStdString();
    return {};
  }
  QStringList pdfs;
  // The input is already left out of this list, and the suffix test is case-sensitive, so a file
  // ending in ".PDF" is not counted.
  for (const QString& f : run_in_folder(*r, prompts, folder, name, bytes))
    if (f.endsWith(QLatin1String(".pdf"))) pdfs << f;
  if (pdfs.size() != 1) {
    ADD_FAILURE() << where << ": no output; it said: " << prompts.messages().join(" | ").toStdString();
    return {};
  }
  return pdfs.first();
}
