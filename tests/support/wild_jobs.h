// Jobs at the PDF layer on the files of other producers (support/wild_pdfs.h): whole copies of
// pages stamped with a word in a chosen order, and sheets that place pages, in one output. Each
// output is judged against what a viewer shows of the input, not against another output.
#pragma once

#include "support/wild_pdfs.h"

#include <QString>
#include <QStringList>
#include <vector>

struct WildStep {
  enum Kind {
    CopyAll,  // ImportPDFFile(1)
    Copy,     // ImportPDFPage(pages[0])
    Stamp,    // EditPage(pages[0]) and the stamp written in the page as shown
    Sheet,    // a new page placing the input pages as shown (ImportPageAsShown), left to right
  };
  Kind kind;
  std::vector<int> pages;
};

struct WildJob {
  QString name;
  std::vector<WildStep> steps;
};

// The word stamped on output page n.
QString wild_stamp(int n);

// Every page copied, then stamped in the order given (output page numbers).
WildJob wild_stamps(const QString& name, const std::vector<int>& order);

// Runs the job on `input`, writing `output`. Empty when it was written; else the step that failed
// and the layer's reason (the job then given up as a module gives it up).
QString run_wild_job(const WildJob& job, const QString& input, const QString& output);

// Where `output` does not show what the job makes of the file's pages as a viewer shows them: the
// page count, each copy's size, colours and words with its stamp, each sheet's colours and words,
// `qpdf --check`. Empty when it shows all.
QStringList judge_wild_job(const WildPdf& w, const WildJob& job, const QString& output);
