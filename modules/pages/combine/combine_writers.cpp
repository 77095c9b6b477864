// The seven combining writers. Each one reads the list's rows, opens and checks every listed file
// and names all of its outputs before it starts the first one, writes, and hands its output on.
// Whole-page modes (0-4) copy pages as they are (size, boxes, /Rotate, links within the output);
// the template modes (5-7) place each page as a viewer shows it.
#include "modules/pages/combine/combine.h"
#include "modules/pages/combine/combine_plan.h"

#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Writes the combined PDFs through the one PdfLib object that all the writers share. Each writer
// collects its paths, derives its output names and calls open_inputs, whose handles and counts run
// parallel to the paths. It then selects the current input with ReOpenImportFile before importing
// from it, ends each output with close_output and leaves through finish, which frees the library
// and restores the window. A failure is reported where it is found, so the callers only pass false
// on. Page order and layout for the more involved modes come from combine_plan.
QString file_name(const QString& path) { return QFileInfo(path).fileName(); }

} // namespace

// Opens every input and fills handles and counts in the order of input_paths(), so index i means
// the same file in all three lists. On false the lists may be partly filled and files may still be
// open; the callers then go through finish(false), which frees them.
bool combine::open_inputs(const QStringList& outputs, QList<int>& handles, QList<int>& counts) {
  PdfLib& pdf = Module1::pdf_object();
  pdf.FreePDF();
  handles.clear();
  counts.clear();
  // The names are tested before any input is opened, so an output name that does not fit costs no
  // reading.
  for (const QString& out : outputs)
    if (!output_name_fits(out)) return false;
  const QStringList paths = input_paths();
  for (const QString& path : paths) {
    const int h = pdf.OpenImportFile(path);
    if (h < 0) {
      Module1::msgbox(QStringLiteral("Unable to open ") + file_name(path) + QStringLiteral("\r") + pdf.last_error());
      return false;
    }
    handles << h;
    // GetInPageCount speaks of the current input, which is the file just opened, so it has to be
    // read before the next one is opened.
    counts << pdf.GetInPageCount();
  }
  // Writing an output over a listed file would replace that input.
  for (const QString& out : outputs) {
    // Canonical paths resolve links and relative parts, so two spellings of one file compare
    // equal. The result is empty for a file that does not exist, and such an output cannot be one
    // of the inputs.
    const QString target = QFileInfo(out).canonicalFilePath();
    if (target.isEmpty()) continue;  // nothing there yet
    for (const QString& path : paths) {
      if (QFileInfo(path).canonicalFilePath() == target) {
        Module1::msgbox(QStringLiteral("The output ") + file_name(out) +
                        QStringLiteral(" is one of the files to combine."));
        return false;
      }
    }
  }
  return true;
}

// Ends the current output and tells whether it was written. The page count is tested first, so
// that a document without pages gets its own message and never reaches CloseFile.
bool combine::close_output(const QString& path) {
  PdfLib& pdf = Module1::pdf_object();
  if (pdf.GetPageCount() == 0) {
    Module1::msgbox(QStringLiteral("Unable to write ") + file_name(path) + QStringLiteral("\rit would have no pages"));
    return false;
  }
  if (!pdf.CloseFile()) {
    Module1::msgbox(QStringLiteral("Unable to write ") + file_name(path) + QStringLiteral("\r") + pdf.last_error());
    return false;
  }
  return true;
}

// The common way out of every writer, after success and failure alike. It returns ok unchanged, so
// that a writer can end with "return finish(...)".
bool combine::finish(bool ok) {
  Module1::pdf_object().FreePDF();
  show_phase(action_caption());
  hide_progress();
  // Set only on success, so a failed run leaves the earlier file list in place. A writer with
  // several outputs has pdf_out at its last one here, and that one alone is handed on.
  if (ok) Module1::files = QStringList{pdf_out};
  return ok;
}

namespace {

// "Unable to open" for a read that failed once the file was open (a damaged page).
bool read_failed(const QString& path) {
  // last_error() is read here while the library still holds it: in finish(read_failed(path)) the
  // argument is evaluated before finish calls FreePDF.
  Module1::msgbox(QStringLiteral("Unable to open ") + file_name(path) + QStringLiteral("\r") +
                  Module1::pdf_object().last_error());
  return false;
}

// Page `page` of the current input, as a viewer shows it; -1 after the message when it has no
// usable size or cannot be read.
int import_shown(const QString& path, int page) {
  // The page number refers to the current input, so the caller must have selected that file with
  // ReOpenImportFile.
  PdfLib& pdf = Module1::pdf_object();
  const QString refusal = page_size_refusal(pdf, page, file_name(path));
  if (!refusal.isEmpty()) {
    Module1::msgbox(refusal);
    return -1;
  }
  // The returned number identifies a template that can be measured and placed, more than once if
  // needed; do_bg draws the same one on many pages.
  const int t = pdf.ImportPageAsShown(page);
  if (t < 0) read_failed(path);
  return t;
}

// Returns false like read_failed, so it can be passed straight to finish.
bool refuse_empty(const QString& path) {
  Module1::msgbox(QStringLiteral("Unable to open ") + file_name(path) + QStringLiteral("\rit has no pages"));
  return false;
}

} // namespace

// Appends the files whole, in list order, to one output named after the first. With add_blank each
// file with an odd page count is followed by an empty page, so the next one starts on an odd page.
bool combine::do_combine() {
  show_phase(QStringLiteral("Reading PDF"));
  const QStringList paths = input_paths();
  if (paths.isEmpty()) return finish(false);
  const QString out = output_path(paths[0], QStringLiteral("_Combined.pdf"));
  QList<int> handles, counts;
  if (!open_inputs({out}, handles, counts)) return finish(false);
  pdf_out = out;
  show_phase(QStringLiteral("Combining PDFs"));
  PdfLib& pdf = Module1::pdf_object();
  pdf.CreateNewPDF(pdf_out);
  // The 1-based output page at which the next file starts. With add_blank and files of 3 and 2
  // pages, the first goes in at 1, its blank becomes page 4, and the second goes in at 5.
  int next = 1;
  for (int i = 0; i < paths.size(); ++i) {
    pdf.ReOpenImportFile(handles[i]);
    const int n = counts[i];
    // A file without pages is not imported; it also gets no blank, since 0 is even, and next stays
    // where it was.
    if (n > 0 && pdf.ImportPDFFile(next) < 0) return finish(read_failed(paths[i]));
    next += n;
    if (add_blank->isChecked() && n % 2 == 1) {
      // The blank has the size the file's last page shows.
      const PageSize shown = shown_page_size(pdf, n);
      double w = shown.w, h = shown.h;
      if (!usable_size(w, h)) {
        // 612 x 792 points is US Letter, used when the last page gives no usable size.
        w = 612;
        h = 792;
      }
      pdf.Append();
      pdf.SetPageWidth(w);
      pdf.SetPageHeight(h);
      pdf.EndPage();
      ++next;
    }
    set_row_bold(i, true);
    // repaint draws at once, whereas update would wait for the event loop, which this loop does
    // not return to.
    file_list->repaint();
  }
  return finish(close_output(pdf_out));
}

// Takes one page of each file in turn. Files of 3 and 1 pages need three passes and give six
// pages: A1 B1 A2 B1 A3 B1.
bool combine::do_int() {
  show_phase(QStringLiteral("Reading PDF"));
  const QStringList paths = input_paths();
  if (paths.isEmpty()) return finish(false);
  const QString out = output_path(paths[0], QStringLiteral("_Combined.pdf"));
  QList<int> handles, counts;
  if (!open_inputs({out}, handles, counts)) return finish(false);
  // Every shorter file is repeated up to the longest: the output is counted before it is started.
  if (combine_plan::interleave_count(counts) > max_output_pages) {
    Module1::msgbox(QStringLiteral("Please choose files that interleave into %1 pages or fewer.").arg(max_output_pages));
    return finish(false);
  }
  // The question comes once for each row that differs from the first, and a single refusal ends
  // the run before any output is started.
  for (int row : combine_plan::uneven_rows(counts)) {
    Q_UNUSED(row);
    if (!Module1::confirm(QStringLiteral("Uneven page count. Repeat pages ?"))) return finish(false);
  }
  pdf_out = out;
  show_phase(QStringLiteral("Combining PDFs"));
  PdfLib& pdf = Module1::pdf_object();
  pdf.CreateNewPDF(pdf_out);
  for (const combine_plan::PageRef& ref : combine_plan::interleave_pages(counts)) {
    // Neighbouring pages usually come from different files, so the input is selected anew for each
    // page.
    pdf.ReOpenImportFile(handles[ref.file]);
    if (pdf.ImportPDFPage(ref.page) < 0) return finish(read_failed(paths[ref.file]));
  }
  return finish(close_output(pdf_out));
}

// Writes one output for each file but the last, with the last file's pages at its end: A, B and C
// give A+C and B+C.
bool combine::do_last_pdf() {
  show_phase(QStringLiteral("Reading PDF"));
  const QStringList paths = input_paths();
  if (paths.size() < 2) return finish(false);
  QStringList outs;
  // All names are collected first, so open_inputs can check every output against every input
  // before the first is written.
  for (int i = 0; i + 1 < paths.size(); ++i) outs << output_path(paths[i], QStringLiteral("_Combined.pdf"));
  QList<int> handles, counts;
  if (!open_inputs(outs, handles, counts)) return finish(false);
  show_phase(QStringLiteral("Combining PDFs"));
  PdfLib& pdf = Module1::pdf_object();
  const int last = int(paths.size()) - 1;
  for (int i = 0; i < last; ++i) {
    pdf_out = outs[i];
    pdf.CreateNewPDF(pdf_out);
    set_row_bold(i, true);
    pdf.ReOpenImportFile(handles[i]);
    const int d = counts[i];
    if (d > 0 && pdf.ImportPDFFile(1) < 0) return finish(read_failed(paths[i]));
    pdf.ReOpenImportFile(handles[last]);
    // The first file filled pages 1 to d, so the last file starts at d + 1; with d = 0 it starts
    // at page 1.
    if (counts[last] > 0 && pdf.ImportPDFFile(d + 1) < 0) return finish(read_failed(paths[last]));
    // A failure stops the loop, but the outputs finished before it remain on disk.
    if (!close_output(pdf_out)) return finish(false);
  }
  return finish(true);
}

// Handles both modes: "i" in either case reads the field after, anything else reads replace_page.
// Only the first two rows are used, though open_inputs opens and checks all of them.
bool combine::do_insert_replace(const QString& mode) {
  const bool insert = mode.compare(QLatin1String("i"), Qt::CaseInsensitive) == 0;
  show_phase(QStringLiteral("Reading PDF"));
  const QStringList paths = input_paths();
  if (paths.size() < 2) return finish(false);
  const QString out = output_path(paths[0], insert ? QStringLiteral("_Inserted.pdf") : QStringLiteral("_Replaced.pdf"));
  QList<int> handles, counts;
  if (!open_inputs({out}, handles, counts)) return finish(false);
  pdf_out = out;
  show_phase(insert ? QStringLiteral("Inserting PDFs") : QStringLiteral("Replacing PDFs"));
  PdfLib& pdf = Module1::pdf_object();
  pdf.CreateNewPDF(pdf_out);
  const QString field = insert ? after->text() : replace_page->text();
  bool second_done = false;
  for (const combine_plan::PageRef& ref : combine_plan::insert_replace_pages(mode, field, counts[0], counts[1])) {
    if (ref.file == 0) {
      pdf.ReOpenImportFile(handles[0]);
      if (pdf.ImportPDFPage(ref.page) < 0) return finish(read_failed(paths[0]));
    } else if (!second_done) {
      // The second file goes in whole, after the pages written so far.
      second_done = true;
      pdf.ReOpenImportFile(handles[1]);
      // GetPageCount() + 1 is the position right behind the pages written so far: after five pages
      // the second file starts at page 6, and with none at page 1.
      if (pdf.ImportPDFFile(pdf.GetPageCount() + 1) < 0) return finish(read_failed(paths[1]));
    }
  }
  return finish(close_output(pdf_out));
}

// Merges the last file behind or in front of every page of each other file, one output per file. A
// last file of exactly two pages alternates, page 1 on odd and page 2 on even pages; with any
// other count only its page 1 is used.
bool combine::do_bg() {
  show_phase(QStringLiteral("Reading PDF"));
  const QStringList paths = input_paths();
  if (paths.size() < 2) return finish(false);
  QStringList outs;
  for (int i = 0; i + 1 < paths.size(); ++i) outs << output_path(paths[i], QStringLiteral("_Merged.pdf"));
  QList<int> handles, counts;
  if (!open_inputs(outs, handles, counts)) return finish(false);
  const int last = int(paths.size()) - 1;
  if (counts[last] == 0) return finish(refuse_empty(paths[last]));
  show_phase(QStringLiteral("Merging PDFs"));
  PdfLib& pdf = Module1::pdf_object();
  for (int i = 0; i < last; ++i) {
    set_row_bold(i, true);
    file_list->repaint();
    pdf_out = outs[i];
    pdf.CreateNewPDF(pdf_out);
    pdf.ReOpenImportFile(handles[last]);
    const int merge_pages = counts[last];
    // -1 stands both for "no second page wanted" and for a failed import, so the next line tests
    // the page count as well.
    const int merge2 = merge_pages == 2 ? import_shown(paths[last], 2) : -1;
    if (merge_pages == 2 && merge2 < 0) return finish(false);
    const int merge1 = import_shown(paths[last], 1);
    if (merge1 < 0) return finish(false);
    pdf.ReOpenImportFile(handles[i]);
    const int n = counts[i];
    show_progress(0, n);
    for (int j = 1; j <= n; ++j) {
      show_progress(j);
      const int t = import_shown(paths[i], j);
      if (t < 0) return finish(false);
      const double w = pdf.GetTemplWidth(t), h = pdf.GetTemplHeight(t);
      pdf.Append();
      // The output page takes the size of the file's own page, and the merged page is placed with
      // that same width and height whatever its own size.
      pdf.SetPageWidth(w);
      pdf.SetPageHeight(h);
      const int merge = (merge_pages == 2 && j % 2 == 0) ? merge2 : merge1;
      const bool fore = fore_ground->isChecked(), back = back_ground->isChecked();
      // Later templates cover earlier ones. With both boxes ticked the page is drawn below and
      // again above the merged one; with neither ticked the last branch applies, as for a
      // background.
      if (fore && back) {
        pdf.PlaceTemplateEx(t, 0, 0, w, h);
        pdf.PlaceTemplateEx(merge, 0, 0, w, h);
        pdf.PlaceTemplateEx(t, 0, 0, w, h);
      } else if (fore) {
        pdf.PlaceTemplateEx(t, 0, 0, w, h);
        pdf.PlaceTemplateEx(merge, 0, 0, w, h);
      } else {
        pdf.PlaceTemplateEx(merge, 0, 0, w, h);
        pdf.PlaceTemplateEx(t, 0, 0, w, h);
      }
    }
    if (!close_output(pdf_out)) return finish(false);
  }
  return finish(true);
}

// Joins the single page of the last file to one side of every page of the others. The boxes are
// asked in the order left, right, top, and bottom is what remains when none of these is ticked.
bool combine::do_join() {
  show_phase(QStringLiteral("Reading PDF"));
  const QStringList paths = input_paths();
  if (paths.size() < 2) return finish(false);
  const QString side = left_side->isChecked()    ? QStringLiteral("left")
                       : right_side->isChecked() ? QStringLiteral("right")
                       : top_side->isChecked()   ? QStringLiteral("top")
                                                 : QStringLiteral("bottom");
  QStringList outs;
  for (int i = 0; i + 1 < paths.size(); ++i) outs << output_path(paths[i], combine_plan::join_suffix(side));
  QList<int> handles, counts;
  if (!open_inputs(outs, handles, counts)) return finish(false);
  const int last = int(paths.size()) - 1;
  if (counts[last] == 0) return finish(refuse_empty(paths[last]));
  if (counts[last] > 1) {
    Module1::msgbox(QStringLiteral("Last PDF should have only one page."));
    return finish(false);
  }
  show_phase(QStringLiteral("Merging PDFs"));
  PdfLib& pdf = Module1::pdf_object();
  pdf.ReOpenImportFile(handles[last]);
  // Imported once ahead of the loop and used for all outputs, since its size and content are the
  // same on each page.
  const int joined = import_shown(paths[last], 1);
  if (joined < 0) return finish(false);
  const double jw = pdf.GetTemplWidth(joined), jh = pdf.GetTemplHeight(joined);
  for (int i = 0; i < last; ++i) {
    set_row_bold(i, true);
    file_list->repaint();
    pdf_out = outs[i];
    pdf.CreateNewPDF(pdf_out);
    pdf.ReOpenImportFile(handles[i]);
    for (int p = 1; p <= counts[i]; ++p) {
      const int t = import_shown(paths[i], p);
      if (t < 0) return finish(false);
      const combine_plan::JoinPage l =
          combine_plan::join_page(side, pdf.GetTemplWidth(t), pdf.GetTemplHeight(t), jw, jh);
      pdf.Append();
      pdf.SetPageWidth(l.width);
      pdf.SetPageHeight(l.height);
      // The plan decides the drawing order; joined_first tells which template belongs to the first
      // place, so template and place must be swapped together.
      const int first = l.joined_first ? joined : t, second = l.joined_first ? t : joined;
      pdf.PlaceTemplateEx(first, l.first.x, l.first.y, l.first.w, l.first.h);
      pdf.PlaceTemplateEx(second, l.second.x, l.second.y, l.second.w, l.second.h);
    }
    if (!close_output(pdf_out)) return finish(false);
  }
  return finish(true);
}

// Puts page k of every file on output page k, side by side or stacked. The first pages are
// measured in one pass to fix the layout, and a second pass draws.
bool combine::do_attach() {
  show_phase(QStringLiteral("Reading PDF"));
  const QStringList paths = input_paths();
  if (paths.isEmpty()) return finish(false);
  const bool horizontal = join_hor->isChecked();
  const QString out =
      output_path(paths[0], horizontal ? QStringLiteral("_Join_Hor.pdf") : QStringLiteral("_Join_Ver.pdf"));
  QList<int> handles, counts;
  if (!open_inputs({out}, handles, counts)) return finish(false);
  show_phase(QStringLiteral("Joining PDFs"));
  pdf_out = out;
  PdfLib& pdf = Module1::pdf_object();
  pdf.CreateNewPDF(pdf_out);
  QList<double> widths, heights;
  int pages = 0;
  for (int i = 0; i < paths.size(); ++i) {
    // A file without pages keeps the size 0 x 0 but still gets an entry, so that layout.cells
    // stays parallel to paths.
    double w = 0, h = 0;
    if (counts[i] > 0) {
      pdf.ReOpenImportFile(handles[i]);
      const int t = import_shown(paths[i], 1);
      if (t < 0) return finish(false);
      w = pdf.GetTemplWidth(t);
      h = pdf.GetTemplHeight(t);
    }
    widths << w;
    heights << h;
    // The longest file sets the number of output pages. If no file has pages it stays 0, nothing
    // is appended, and close_output refuses the result.
    pages = std::max(pages, counts[i]);
  }
  const combine_plan::AttachLayout layout = combine_plan::attach_layout(horizontal, widths, heights);
  for (int k = 1; k <= pages; ++k) {
    pdf.Append();
    pdf.SetPageWidth(layout.width);
    pdf.SetPageHeight(layout.height);
    for (int i = 0; i < paths.size(); ++i) {
      // A shorter file leaves its cell empty instead of starting over: with 3 and 1 pages, output
      // pages 2 and 3 show only the first file.
      if (k > counts[i]) continue;
      pdf.ReOpenImportFile(handles[i]);
      const int t = import_shown(paths[i], k);
      if (t < 0) return finish(false);
      const combine_plan::Place& c = layout.cells[i];
      // The cell comes from the file's first page, so later pages are placed in that same cell
      // even if their own size differs.
      pdf.PlaceTemplateEx(t, c.x, c.y, c.w, c.h);
    }
  }
  return finish(close_output(pdf_out));
}
