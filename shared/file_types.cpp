/*
 * Keeps the program's five file types as constant records and derives from them the filter strings
 * for file dialogs and the test for dropped or chosen files. Each record is built by make on the
 * first call of its accessor and shared by reference from then on. The combined filter and accepts
 * both walk all_types, so a new type has to be entered there to be offered or accepted.
 */
#include "shared/file_types.h"

#include <QFileInfo>

namespace FileTypes1 {

namespace {

FileType make(const char* name, const char* extensions, const char* mac_type, const char* mac_creator,
              const char* uti, const char* conforms_to, const char* label) {
  FileType t;
  t.name = QString::fromLatin1(name);
  t.extensions = QString::fromLatin1(extensions).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  t.mac_type = QString::fromLatin1(mac_type);
  t.mac_creator = QString::fromLatin1(mac_creator);
  t.uti = QString::fromLatin1(uti);
  t.conforms_to = QString::fromLatin1(conforms_to);
  t.label = QString::fromLatin1(label);
  return t;
}

// File dialogs match patterns with the file system's case rules; on Linux "*.pdf" would hide "JOB.PDF",
// which drops and the extension test accept. Each extension is offered in both cases.
QString patterns(const FileType& t) {
  // ".pdf" becomes "*.pdf *.PDF"; the dots come from the stored extensions.
  QStringList out;
  for (const QString& ext : t.extensions) out << QLatin1Char('*') + ext << QLatin1Char('*') + ext.toUpper();
  return out.join(QLatin1Char(' '));
}

} // namespace

// Only the part after the last dot counts: "job.v2.PDF" is looked up as ".pdf". The lookup itself
// is exact, so the records must hold lower-case extensions. A name without a suffix belongs to no
// type.
bool FileType::matches(const QString& path) const {
  const QString suffix = QFileInfo(path).suffix();
  if (suffix.isEmpty()) return false;
  const QString dotted = QLatin1Char('.') + suffix.toLower();
  return extensions.contains(dotted);
}

QString FileType::name_filter() const { return label + QStringLiteral(" (") + patterns(*this) + QLatin1Char(')'); }

const FileType& Pdf() {
  static const FileType t = make("application/pdf", ".pdf", "PDF ", "prvw", "com.adobe.pdf", "", "PDF files");
  return t;
}
const FileType& Text() {
  static const FileType t = make(
      "text/plain", ".asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.text;.txt", "TEXT",
      "????", "public.text", "", "Text files");
  return t;
}
const FileType& Template() {
  static const FileType t = make("template", ".stp", "TEXT", "", "public.text", "", "Templates");
  return t;
}
const FileType& script() {
  static const FileType t = make("script", ".sts", "TEXT", "", "public.text", "", "Scripts");
  return t;
}
const FileType& Jpeg() {
  static const FileType t =
      make("image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw", "public.jpeg", "public.image", "JPEG images");
  return t;
}

const QList<const FileType*>& all_types() {
  // The pointers stay valid because they refer to function-local statics. Their order is the order
  // of the entries in all_filter.
  static const QList<const FileType*> types = {&Pdf(), &Text(), &Template(), &script(), &Jpeg()};
  return types;
}

// These names must equal the first arguments given to make, letter for letter, since accepts
// compares them exactly.
QString All() { return QStringLiteral("application/pdf;text/plain;template;script;image/jpeg"); }

QString pdf_filter() { return Pdf().name_filter(); }
QString text_filter() { return Text().name_filter(); }
QString template_filter() { return Template().name_filter(); }
QString script_filter() { return script().name_filter(); }
QString jpeg_filter() { return Jpeg().name_filter(); }

// Qt separates filters by ";;" and the patterns within one by spaces, hence two lists: the first
// entry joins all patterns, the rest are one filter per type.
QString all_filter() {
  QStringList every;
  QStringList each;
  for (const FileType* t : all_types()) {
    every << patterns(*t);
    each << t->name_filter();
  }
  return QStringLiteral("All supported files (") + every.join(QLatin1Char(' ')) + QStringLiteral(");;") +
         each.join(QStringLiteral(";;"));
}

QString script_import_filter() { return script_filter() + QStringLiteral(";;") + text_filter(); }

bool accepts(const QString& filter_text, const QString& path) {
  const QStringList names = filter_text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  // Name and extension must fit the same type: "application/pdf;image/jpeg" takes "a.jpg" but not
  // "a.txt", as Text is not named. Unknown names are passed over, and an empty filter text accepts
  // nothing.
  for (const FileType* t : all_types())
    if (names.contains(t->name) && t->matches(path)) return true;
  return false;
}

} // namespace FileTypes1
