// What the benchmarks that run jobs as whole programs share: a prompter that answers on the
// console, the program's settings a job starts from, and a timed start of a program with its peak
// memory.
#pragma once

#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/prompter.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

class ConsolePrompter final : public Prompter {
public:
  explicit ConsolePrompter(bool answer = false) : answer_(answer) {}
  void message(const QString& text) override { std::fprintf(stderr, "  message: %s\n", text.toUtf8().constData()); }
  bool yes_no(const QString&) override { return answer_; }
  QStringList open_files(const QString&, const QString&, const QString&, bool) override { return {}; }
  QString save_file(const QString&, const QString&, const QString&) override { return {}; }
  QString folder(const QString&, const QString&) override { return {}; }
  void open_document(const QString&) override {}

private:
  bool answer_;
};

inline std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Where a peer program is installed; empty where it is not.
inline std::string which(const char* tool) {
  for (const char* d : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    const std::string p = std::string(d) + tool;
    if (QFileInfo(QString::fromStdString(p)).isExecutable()) return p;
  }
  return {};
}

// The middle of a run's figures (the mean of the two middle ones for an even count).
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value given after option name on the command line, or fallback.
inline QString option(const QStringList& args, const QString& name, const QString& fallback) {
  const qsizetype i = args.indexOf(name);
  return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

inline double mib(const QString& path) { return QFileInfo(path).size() / 1048576.0; }

// A generated input written as producers write theirs: streams compressed, objects in object streams.
inline void write_compressed(QPDF& pdf, const QString& path) {
  const QByteArray name = QFile::encodeName(path);  // QPDFWriter keeps the pointer
  QPDFWriter w(pdf, name.constData());
  w.setStreamDataMode(qpdf_s_compress);
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
}

// Outline entries of one level chained to each other (/Prev, /Next).
inline void chain_siblings(std::vector<QPDFObjectHandle>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) items[i].replaceKey("/Prev", items[i - 1]);
    if (i + 1 < items.size()) items[i].replaceKey("/Next", items[i + 1]);
  }
}

struct Run {
  double seconds = 0;
  double peak_mb = 0;
  bool ok = false;
};

// Starts a program, waits for it and gives its wall time and peak resident memory. The program
// runs under /usr/bin/time, which forks it from a small process: a child started straight from
// the benchmark would count the benchmark's memory in its peak. Its output goes to log.
inline Run spawn(const std::vector<std::string>& command, const QString& log) {
  const QString peak_file = log + QStringLiteral(".peak");
  std::vector<std::string> argv{"/usr/bin/time", "-f", "%M", "-o", QFile::encodeName(peak_file).toStdString()};
  argv.insert(argv.end(), command.begin(), command.end());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const std::string log_name = QFile::encodeName(log).toStdString();
  posix_spawn_file_actions_addopen(&fa, 1, log_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  Run r;
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  QFile peak(peak_file);
  if (peak.open(QIODevice::ReadOnly)) r.peak_mb = peak.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// A child job answers with its output's path, or "refused".
inline bool made(const QByteArray& answer) { return !answer.isEmpty() && answer != "refused"; }

// The fixed share of a job's peak (the program, Qt and its fonts): the highest of three one-page
// jobs of `self` on `blank` (written where missing), each command passed through `wrap` (a pinning).
template <typename Wrap>
double fixed_share_mb(const std::string& self, const QString& blank, const QString& log, Wrap wrap) {
  if (!QFileInfo::exists(blank)) {
    PdfLib pdf;
    pdf.CreateNewPDF(blank);
    pdf.Append();
    pdf.CloseFile();
  }
  double most = 0;
  for (int i = 0; i < 3; ++i) most = std::max(most, spawn(wrap({self, "--job", "reverse", local(blank)}), log).peak_mb);
  return most;
}

// Instructions of a whole job run under callgrind; 0 when it failed.
inline double instructions(const std::vector<std::string>& command) {
  QStringList args{QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=/dev/null")};
  for (const std::string& a : command) args << QString::fromStdString(a);
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(QStringLiteral("valgrind"), args);
  if (!p.waitForFinished(-1) || p.exitCode() != 0 || !made(p.readLine().trimmed())) return 0;
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Collected : ([0-9]+)")).match(err);
  return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

// What a job in a child process starts from: the layer it writes with, millimetres, the usual
// size tolerance and Helvetica.
inline void set_job_defaults(PdfLib& pdf) {
  Module1::pdfo = &pdf;
  Module1::pref_unit = QStringLiteral("mm");
  Module1::size_tol = 1.0;
  Module1::default_font = QStringLiteral("Helvetica");
}

}  // namespace bench
