// A manual as LaTeX with hyperref leaves it, for the page-jobs benchmark: links and outline entries
// that go to named destinations, the names in a /Dests name tree of /Kids and /Limits, and a check
// of where the links of a job's output lead.
#pragma once

#include <QString>

#include <string>

namespace bench {

// What make_named_manual wrote.
struct NamedManual {
  int pages = 0;
  long names = 0;           // names in the /Dests tree
  long tree_nodes = 0;      // root, intermediate nodes and leaves
  int tree_levels = 0;      // root to leaf, both counted
  long links = 0;           // link annotations
  long named_links = 0;     // of them, going to a name (/A GoTo or /Dest)
  long outline_entries = 0;
};

// Writes path: `pages` pages, page p drawn as page p modulo the count of `drawing`'s pages (its
// content and resources; its links and outline are not taken), each page with ten links, nine of
// them to names (/A << /S /GoTo /D (name) >> mostly, /Dest (name) for two) and one to a web
// address; about six and a half names a page (page.N, subsection.C.S.K, figure.N, equation.C.E,
// Item.N, Hfootnote.N, section.C.S, chapter.C, and a bibliography of cite.KEY at the end) in the
// catalog's /Names /Dests tree, six names a leaf and six kids a node as pdfTeX writes it; chapters
// and sections in the outline, to names; pages under a tree of six kids a node; objects in object
// streams. Names are made from the page numbers of the whole file, so every size has a valid
// tree of unique names. False when `drawing` cannot be read or path written.
bool make_named_manual(const QString& drawing, const QString& path, int pages, NamedManual* made = nullptr);

// Where the links of a job's output lead, read with QPDF beside the job's input.
struct LinkCheck {
  bool read = false;        // both files could be read
  long links = 0;           // link annotations in the output
  long internal = 0;        // of them, with a destination in the document (not a web address)
  long explicit_page = 0;   // an explicit destination whose first item is a page of the output
  long named = 0;           // still given by a name
  long named_found = 0;     // of those, found in the output's name tree (or /Dests), leading to a page
  long nowhere = 0;         // leading to no page of the output
  long sampled = 0;         // links compared with the input's link at the same place
  long right_page = 0;      // of those, leading to the page the input's link leads to, where it now is
  long reaches() const { return explicit_page + named_found; }
};

// How a job's output pages come from its input's: output page k shows input page
// source_page(k) of copy copy(k) (combining a file with itself), and an input page t of copy c
// is now output page place(t, c).
struct PageOrder {
  int input_pages = 0;
  bool reversed = false;
  int source_page(int k) const { return reversed ? input_pages - 1 - k : k % input_pages; }
  int copy(int k) const { return reversed ? 0 : k / input_pages; }
  int place(int t, int c) const { return reversed ? input_pages - 1 - t : c * input_pages + t; }
};

// Reads every link of output; compares the links of every `stride`-th page, and of the first two
// and last two pages, with the input's links at the same /Rect (names resolved through the
// input's name tree): the same page, in its new place, and the same view.
LinkCheck check_links(const QString& input, const QString& output, const PageOrder& order, int stride = 47);

std::string describe(const LinkCheck& c);

}  // namespace bench
