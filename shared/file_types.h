// The program's file types: what the open and save dialogs offer and what drop targets accept.
#pragma once

#include <QString>
#include <QStringList>

namespace FileTypes1 {

struct FileType {
  QString name;          // the type's name, as filter texts refer to it
  QStringList extensions;  // with their leading dots, lower case
  QString mac_type;
  QString mac_creator;
  QString uti;
  QString conforms_to;
  QString label;         // what a file dialog shows for the type
  bool matches(const QString& path) const;  // by extension, letter case ignored
  QString name_filter() const;              // Qt form: "PDF files (*.pdf)"
};

const FileType& Pdf();
const FileType& Text();
const FileType& Template();
const FileType& script();
const FileType& Jpeg();
// The five types in the order in which they are declared.
const QList<const FileType*>& all_types();

// "application/pdf;text/plain;template;script;image/jpeg": the five names.
QString All();

// Qt name filters for the file dialogs.
QString pdf_filter();
QString text_filter();
QString template_filter();
QString script_filter();
QString jpeg_filter();
// Files of any of the five types, then each type on its own.
QString all_filter();
// Where a script is imported: script files first, text files as well.
QString script_import_filter();

// Whether a dropped or chosen file belongs to one of the types named in a filter text such as
// All() or "application/pdf;image/jpeg".
bool accepts(const QString& filter_text, const QString& path);

} // namespace FileTypes1
