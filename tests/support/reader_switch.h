// Which reading of input PDFs a test runs: from their bytes (the default) or through QPDF alone.
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Whether this run reads every input through QPDF (the whole suite can be run so): what a test
// counts of the reading from the bytes is then not there to count.
inline bool reading_through_qpdf() { return qgetenv("VORANTE_PDF_READER") == "qpdf"; }
// The reading's name, for failure messages.
inline const char* reading_name(bool through_qpdf) { return through_qpdf ? "through QPDF" : "from the bytes"; }

// Sets VORANTE_PDF_READER for the object's lifetime, then puts back what was there.
class ReaderSwitch {
 public:
  explicit ReaderSwitch(const QByteArray& value)
      : had_(qEnvironmentVariableIsSet("VORANTE_PDF_READER")), old_(qgetenv("VORANTE_PDF_READER")) {
    if (value.isNull())
      qunsetenv("VORANTE_PDF_READER");
    else
      qputenv("VORANTE_PDF_READER", value);
  }
  ~ReaderSwitch() {
    if (had_)
      qputenv("VORANTE_PDF_READER", old_);
    else
      qunsetenv("VORANTE_PDF_READER");
  }
  ReaderSwitch(const ReaderSwitch&) = delete;
  ReaderSwitch& operator=(const ReaderSwitch&) = delete;

 private:
  bool had_;
  QByteArray old_;
};
