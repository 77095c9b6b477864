// Pages whose resources name very many images: one page whose /XObject dictionary holds 250,000
// images (44 MB), and 40 pages sharing one dictionary of 120,000, each page drawing one image in
// a thousand. N-up and page reverse run on each as whole programs, reading the file from its bytes
// and through QPDF (VORANTE_PDF_READER=qpdf); the ratio of the two times is printed (the reading
// from the bytes must stay within 1.5 x of QPDF's).
//
//   vorante_bench_many_images [--dir FOLDER] [--runs N] [--keep]
#include "bench/bench_run.h"
#include "bench/child_jobs.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::local;

// Written as a scanner's or a report generator's output is: every object in the file's body, a
// classic cross-reference table, one resource dictionary that every page refers to, and each image
// a 1 x 1 grey stream of its own.
bool write_many_images(const QString& path, int images, int pages) {
  std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  const int first_page = 5, first_image = first_page + 2 * pages, count = first_image + images;
  std::vector<size_t> at(static_cast<size_t>(count), 0);
  auto object = [&](int n, const std::string& body) {
    at[static_cast<size_t>(n)] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  };
  object(1, "<</Type /Catalog /Pages 2 0 R>>");
  std::string kids;
  for (int p = 0; p < pages; ++p) kids += std::to_string(first_page + 2 * p) + " 0 R ";
  object(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + ">>");
  object(3, "<</XObject 4 0 R /ProcSet [/PDF /ImageB]>>");
  std::string names = "<<";
  for (int i = 0; i < images; ++i) names += "/Im" + std::to_string(i) + " " + std::to_string(first_image + i) + " 0 R\n";
  object(4, names + ">>");
  for (int p = 0; p < pages; ++p) {
    std::string content;
    for (int i = 0, k = 0; i < images; i += 1000, ++k)
      content += "q 10 0 0 10 " + std::to_string(k % 50 * 11) + " " + std::to_string(k / 50 * 11 % 800) + " cm /Im" +
                 std::to_string(i) + " Do Q\n";
    const int n = first_page + 2 * p;
    object(n, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources 3 0 R /Contents " + std::to_string(n + 1) +
                  " 0 R>>");
    object(n + 1, "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "endstream");
  }
  for (int i = 0; i < images; ++i)
    object(first_image + i, "<</Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 8 /Length 1>>stream\n" +
                                std::string(1, static_cast<char>(i % 200 + 30)) + "endstream");
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n";
  char line[24];
  for (int n = 1; n < count; ++n) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at[static_cast<size_t>(n)]);
    out += line;
  }
  out += "trailer\n<</Size " + std::to_string(count) + " /Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(out.data(), static_cast<qint64>(out.size())) == qint64(out.size());
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ChildJobBench start(argc, argv, QStringLiteral("vorante_images"), 3);

  struct Input {
    const char* name;
    int images, pages;
  };
  const Input inputs[] = {{"1 page, 250,000 images", 250000, 1}, {"40 pages sharing 120,000 images", 120000, 40}};
  std::printf("%-34s %8s %-8s %10s %10s %10s %10s %8s\n", "file", "MB", "job", "bytes s", "peak MB", "qpdf s",
              "peak MB", "ratio");
  bool within = true;
  int n = 0;
  for (const Input& input : inputs) {
    const QString in = QDir(start.dir).filePath(QStringLiteral("images%1.pdf").arg(++n));
    if (!write_many_images(in, input.images, input.pages)) {
      std::printf("%s could not be written\n", input.name);
      return 1;
    }
    for (const char* job : {"nup", "reverse"}) {
      bench::Run best[2];
      bool made[2] = {false, false};
      for (int reading = 0; reading < 2; ++reading) {
        if (reading == 1) qputenv("VORANTE_PDF_READER", "qpdf");
        for (int r = 0; r < start.runs; ++r) {
          const QString log = QDir(start.dir).filePath(QStringLiteral("job.log"));
          const bench::Run run = bench::spawn({start.self, "--job", job, local(in)}, log);
          QFile f(log);
          const QString answer =
              f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed().section('\n', -1) : QString();
          made[reading] = run.ok && !answer.isEmpty() && answer != QLatin1String("refused");
          if (r == 0 || run.seconds < best[reading].seconds) best[reading] = run;
          // A second run would refuse to write over the first.
          if (made[reading]) QFile::remove(answer);
        }
        qunsetenv("VORANTE_PDF_READER");
      }
      const double ratio = best[1].seconds > 0 ? best[0].seconds / best[1].seconds : 0;
      const bool ok = made[0] && made[1] && ratio <= 1.5;
      within = within && ok;
      std::printf("%-34s %8.1f %-8s %10.2f %10.1f %10.2f %10.1f %7.2fx%s\n", input.name, bench::mib(in), job,
                  best[0].seconds, best[0].peak_mb, best[1].seconds, best[1].peak_mb, ratio,
                  made[0] && made[1] ? (ratio <= 1.5 ? "" : "  (NOT within 1.5 x)") : "  (no output)");
      std::fflush(stdout);
    }
  }
  std::printf("%s\n", within ? "the reading from the bytes stays within 1.5 x of QPDF's on every run"
                             : "some run is not within 1.5 x of QPDF's reading");
  return within ? 0 : 1;
}
