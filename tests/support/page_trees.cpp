/*
 * Builds small PDFs by hand on PdfBytes, with a /Kids array that can name one /Pages node several
 * times. Both builders number objects alike: catalog 1, root node 2, the nodes below it, then the
 * pages, then one content stream per page, so each reference can be worked out before its target
 * is written. The packed flag has to reach both the objects and end_section, because entries of an
 * object stream can only be located through a cross-reference stream. Page colours come from
 * tree_page_colour, which a test can call to know what a render should show.
 */
#include "support/page_trees.h"

#include "support/pdf_bytes.h"

#include <string>

namespace {

std::string ref(int n) { return std::to_string(n) + " 0 R"; }

// Written here rather than with the fixture builder's helpers: a benchmark builds this file alone.
std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string count_entry(long long count) { return count < 0 ? std::string() : " /Count " + std::to_string(count); }

// Pages first .. first + n - 1 under `parent`, their content streams after them.
void add_pages(PdfBytes& pdf, int first, int n, int parent, bool packed) {
  for (int k = 0; k < n; ++k) {
    const std::string page =
        "<< /Type /Page /Parent " + ref(parent) + " /Contents " + ref(first + n + k) + " /Resources << >> >>";
    if (packed)
      pdf.packed(first + k, page);
    else
      pdf.obj(first + k, page);
  }
  // Contents go into the body even when packed is set, since a PDF stream may not lie inside an
  // object stream.
  for (int k = 0; k < n; ++k) {
    const QColor c = tree_page_colour(k);
    pdf.obj(first + n + k, stream(std::to_string(c.redF()) + " " + std::to_string(c.greenF()) + " " +
                                  std::to_string(c.blueF()) + " rg 0 0 100 100 re f"));
  }
}

void add(PdfBytes& pdf, int num, const std::string& body, bool packed) {
  if (packed)
    pdf.packed(num, body);
  else
    pdf.obj(num, body);
}

std::string kids_of(int times, int first, int n = 1) {
  std::string kids;
  for (int t = 0; t < times; ++t)
    for (int k = 0; k < n; ++k) kids += ref(first + k) + " ";
  return kids;
}

}  // namespace

QColor tree_page_colour(int k) {
  // Colours repeat after six pages: page 6 looks like page 0.
  static const QColor palette[] = {{230, 30, 30}, {30, 160, 40}, {40, 60, 220}, {230, 200, 20}, {200, 40, 200}, {20, 190, 200}};
  return palette[static_cast<size_t>(k) % (sizeof palette / sizeof palette[0])];
}

// With levels 3 and leaves 1, nodes 2 and 3 each list their successor twice and node 4 lists page
// 5, whose content is object 6: four paths to one page. levels must be at least 1, or object 2
// would be a page.
QByteArray doubled_page_tree(int levels, long long count, int leaves, bool packed) {
  PdfBytes pdf;
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  const int first_page = levels + 2;
  for (int i = 0; i < levels; ++i) {
    const int node = i + 2;
    const bool last = i + 1 == levels;
    // Only the root carries the media box and only the nodes below it a /Parent.
    std::string body = "<< /Type /Pages" + (i ? " /Parent " + ref(node - 1) : std::string(" /MediaBox [0 0 100 100]")) +
                       " /Kids [" + (last ? kids_of(1, first_page, leaves) : kids_of(2, node + 1)) + "]" +
                       count_entry(count) + " >>";
    add(pdf, node, body, packed);
  }
  add_pages(pdf, first_page, leaves, levels + 1, packed);
  pdf.end_section(packed);
  return pdf.bytes();
}

QByteArray node_listed_many_times(int times, long long count, int pages, bool packed) {
  PdfBytes pdf;
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  add(pdf, 2, "<< /Type /Pages /MediaBox [0 0 100 100] /Kids [" + kids_of(times, 3) + "]" + count_entry(count) + " >>",
      packed);
  add(pdf, 3, "<< /Type /Pages /Parent 2 0 R /Kids [" + kids_of(1, 4, pages) + "] /Count " + std::to_string(pages) + " >>",
      packed);
  add_pages(pdf, 4, pages, 3, packed);
  pdf.end_section(packed);
  return pdf.bytes();
}
