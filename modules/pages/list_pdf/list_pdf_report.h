// The list report: pages 148.5 x 210 mm with the title, a page label, the column headings, one
// row per listed file (32 a page) and the total line. Lengths come from millimetres rounded to
// hundredths of a point, as every length of the report is.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class PdfLib;

struct list_row {
  QString serial;  // "Sl." cell
  QString name;    // "Filename" cell
  QString pages;   // "Pages" cell
};

// Writes the report to `path`; `title` heads every page. `progress` (may be empty) is told each
// page begun. False when the file could not be written (`error` says why); nothing is left then.
bool write_list_report(PdfLib& pdf, const QString& path, const QString& title, const QList<list_row>& rows,
                       const QString& total_pages, const QString& font,
                       const std::function<void(int page)>& progress, QString* error);

// The report's suggested file name: "SET OF dd-MM-yyyy  (n PDFs).pdf".
QString list_report_name(const QString& date, const QString& last_serial);

// Pages of a row: sides times pages per side, written as a plain number ("20", "7.5").
QString pages_text(double sides, double per_side);
// The pages total: a running sum of the rows' page figures, cut to its whole part after each row.
qint64 pages_total(const QList<double>& pages);
