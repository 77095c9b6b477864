// What the information window knows of one PDF, and the texts it shows of it, as plain data and
// pure functions: the analysis reads the file once, the report and the box rows are made from
// what it stored.
#pragma once

#include "shared/pdf/pdflib.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class PdfLib;

struct PdfAnalysis {
  int pc = 0;                       // page count
  QList<double> pg_w{0}, pg_h{0};   // size by the page geometry rule; page p at position p
  QList<double> pg_r{0};            // raw /Rotate; page p at position p
  // The five boxes of each page as the file has them (nullopt: the page has no such box), the
  // media box of a page without one US Letter's, as viewers show it; page p at position p - 1.
  QList<std::optional<PdfRect>> mediabox, cropbox, artbox, trimbox, bleedbox;
  double min_wd = 0, min_ht = 0, max_wd = 0, max_ht = 0;
  bool diff_size = false;
  bool diff_rot = false;
};

// Reads every page's boxes, size and rotation through `pdf`. False (and `error` says why) when
// the file cannot be opened or has no pages; the analysis is then empty.
bool analyze_pdf(PdfLib& pdf, const QString& path, PdfAnalysis& out, QString* error);

// The page-size report in `unit` (lines end in CR). Empty for an analysis without pages.
// `table` tells whether the report is the summary-and-table form.
QString page_report(const PdfAnalysis& a, const QString& unit, bool* table = nullptr);

// Rows of the box view for the page field's text: every page when it is empty, else the page its
// leading whole number names (nothing when that page does not exist). Each row holds six texts;
// an empty row follows each page.
QList<QStringList> box_rows(const PdfAnalysis& a, const QString& page_no_text);
