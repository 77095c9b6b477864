// The page list read straight from a file's bytes (pdflib_pagescan.cpp).
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <utility>
#include <vector>

namespace pdfimpl {

// The page list of a file read straight from its bytes (pdflib_pagescan.cpp), so that opening a
// file of many pages does not parse every page object. Gives false for anything but a plain page
// tree (encryption, loops, shared or direct pages, parents that disagree, ...): QPDF reads those.
// known[i] is false for a page whose values the scan could not take as they stand (boxes given by
// reference, say): QPDF reads that page when it is asked about.
struct ScannedTree {
  std::vector<QPDFObjGen> pages;
  std::vector<QPDFObjGen> parents;  // each page's parent node, by the /Kids that list it
  std::vector<std::pair<QPDFObjGen, QPDFObjGen>> node_parents;  // each node below the root, and its parent
  PageInfos info;
  std::vector<char> known;
  std::vector<QPDFObjGen> tree;  // the pages and the page tree's nodes, sorted
  int texts = 0;                 // what pages draw, numbered 0 .. texts - 1
  QPDFObjGen root;               // the catalog
};
// root: the catalog, as the trailer names it.
bool scan_page_tree(QPDFObjGen root, ObjectIndex& index, ScannedTree& out);

}  // namespace pdfimpl
