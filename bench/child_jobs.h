// The N-up, reverse, tile and combine jobs the benchmarks run as whole programs: the benchmark starts
// itself again with "--job nup|nup-centre|numbers|numbers-50|reverse|tile|combine|rotate|split|booklet
// FILE", and the child runs the window's writer once and exits (combine: the file with itself;
// rotate: every page turned 90; split: each page cut in two; booklet: the pages side by side for a
// saddle-stitched booklet, as the window opens).
#pragma once

#include "bench/bench_jobs.h"
#include "bench/bench_run.h"

#include "modules/imposition/centre_pin/centre_pin.h"
#include "modules/imposition/tile/tile.h"
#include "modules/imposition/ups/ups.h"
#include "modules/pages/combine/combine.h"
#include "modules/pages/page/page.h"
#include "modules/pages/rotate/rotate.h"
#include "modules/pages/split/split.h"
#include "modules/text/add_text/add_text.h"
#include "shared/module1.h"
#include "shared/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace bench {

// Runs job on in and prints the output's path, or "refused"; never returns.
[[noreturn]] inline void run_child_job(const QString& job, const QString& in) {
  ConsolePrompter console(true);
  set_prompter(&console);
  PdfLib pdf;
  set_job_defaults(pdf);
  Module1::fonts = QStringList{Module1::default_font};
  Module1::run_mode.clear();
  QString out;
  if (job == QLatin1String("nup") || job == QLatin1String("nup-centre")) {
    ups* w = open_window<ups>();
    four_a4_up(w);
    // The sheet's centre lines as well: at the gutter of 0 they run on the copies' shared edges.
    if (job == QLatin1String("nup-centre")) w->sheet_centre->setChecked(true);
    Module1::files = {in};
    w->do_action();
    out = w->pdf_out;
  } else if (job == QLatin1String("numbers-50") || job == QLatin1String("numbers")) {
    // Page numbers on every page, at half opacity or opaque.
    add_text* w = open_window<add_text>();
    w->pdf_in = in;
    w->prefix_text->setText(QStringLiteral("Page "));
    w->text_size->setText(QStringLiteral("9"));
    w->fill_opacity->setText(job == QLatin1String("numbers") ? QStringLiteral("100") : QStringLiteral("50"));
    w->write_text();
    out = w->pdf_out;
  } else if (job == QLatin1String("reverse")) {
    page* w = open_window<page>();
    w->pdf_in = in;
    w->get_select_pages(QStringLiteral("r"));
    out = w->pdf_out;
  } else if (job == QLatin1String("tile")) {
    tile* w = open_window<tile>();
    w->pdf_in = in;
    four_a4_tiles(w);
    w->write_pdf();
    out = w->pdf_out;
  } else if (job == QLatin1String("rotate")) {
    rotate* w = open_window<rotate>();
    w->pdf_in = in;
    w->sides(2)->setChecked(true);
    w->rot->setCurrentText(QStringLiteral("90"));
    w->write_pdf();
    out = w->pdf_out;
  } else if (job == QLatin1String("split")) {
    split* w = open_window<split>();
    w->pdf_in = in;
    w->hor_ver(0)->setChecked(true);
    w->split_into->setText(QStringLiteral("2"));
    w->write_pdf();
    out = w->pdf_out;
  } else if (job == QLatin1String("booklet")) {
    centre_pin* w = open_window<centre_pin>();
    w->Event_Open();
    w->pdf_in = in;
    w->write_pdf_hor();
    out = w->pdf_out;
  } else if (job == QLatin1String("combine")) {
    // The file combined with itself (one input opened twice).
    combine* w = open_window<combine>();
    w->add_file_row(in);
    w->add_file_row(in);
    w->do_combine();
    out = w->pdf_out;
  }
  const bool made = !out.isEmpty() && QFileInfo::exists(out);
  std::printf("%s\n", made ? local(out).c_str() : "refused");
  std::fflush(stdout);
  Module1::pdfo = nullptr;
  set_prompter(nullptr);
  std::_Exit(0);
}

// The start of a benchmark that runs its jobs as children of itself. Started with
// "--job JOB FILE", the program is the child: it runs the job and ends there. Otherwise this gives
// the folder the inputs are written to (--dir, or a new one under /tmp, removed at the end unless
// --keep), the runs each job gets (--runs) and the path to start the program again by.
class ChildJobBench {
public:
  ChildJobBench(int& argc, char** argv, const QString& folder, int default_runs)
      : args(offscreen_args(argc, argv)), app_(argc, argv) {
    const qsizetype ji = args.indexOf(QStringLiteral("--job"));
    if (ji >= 0 && ji + 2 < args.size()) run_child_job(args[ji + 1], args[ji + 2]);
    // Made only in the parent: a child ends without removing it.
    tmp_.emplace(QDir::tempPath() + QLatin1Char('/') + folder + QStringLiteral("_XXXXXX"));
    tmp_->setAutoRemove(!args.contains(QStringLiteral("--keep")));
    dir = QDir(option(args, QStringLiteral("--dir"), tmp_->path())).absolutePath();
    QDir().mkpath(dir);
    runs = std::max(1, option(args, QStringLiteral("--runs"), QString::number(default_runs)).toInt());
    self = local(QCoreApplication::applicationFilePath());
  }

  const QStringList args;
  QString dir;
  int runs = 1;
  std::string self;

private:
  static QStringList offscreen_args(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList a;
    for (int i = 0; i < argc; ++i) a << QString::fromLocal8Bit(argv[i]);
    return a;
  }

  QApplication app_;
  std::optional<QTemporaryDir> tmp_;
};

}  // namespace bench
