// The N-up and reverse jobs the benchmarks run as whole programs: the benchmark starts itself again
// with "--job nup|reverse FILE", and the child runs the window's writer once and exits.
#pragma once

#include "bench/bench_jobs.h"
#include "bench/bench_run.h"

#include "modules/imposition/ups/ups.h"
#include "modules/pages/page/page.h"
#include "shared/module1.h"
#include "shared/prompter.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

inline std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The value given after option name on the command line, or fallback.
inline QString option(const QStringList& args, const QString& name, const QString& fallback) {
  const qsizetype i = args.indexOf(name);
  return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// Runs job on in and prints the output's path, or "refused"; never returns.
[[noreturn]] inline void run_nup_or_reverse(const QString& job, const QString& in) {
  ConsolePrompter console(true);
  set_prompter(&console);
  PdfLib pdf;
  set_job_defaults(pdf);
  Module1::fonts = QStringList{Module1::default_font};
  Module1::run_mode.clear();
  QString out;
  if (job == QLatin1String("nup")) {
    ups* w = ups::instance();
    w->show();
    four_a4_up(w);
    Module1::files = {in};
    w->do_action();
    out = w->pdf_out;
  } else if (job == QLatin1String("reverse")) {
    page* w = page::instance();
    w->show();
    w->pdf_in = in;
    w->get_select_pages(QStringLiteral("r"));
    out = w->pdf_out;
  }
  const bool made = !out.isEmpty() && QFileInfo::exists(out);
  std::printf("%s\n", made ? local(out).c_str() : "refused");
  std::fflush(stdout);
  Module1::pdfo = nullptr;
  set_prompter(nullptr);
  std::_Exit(0);
}

}  // namespace bench
