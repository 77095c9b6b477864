// Page trees that list one /Pages node more than once, as hostile files write them: the tree then
// stands for far more pages than it has objects. Each distinct page fills its 100 x 100 media box
// (inherited from the root) with its own colour, so that a render tells which page landed where.
// packed: nodes and pages in an object stream, with a cross-reference stream; count < 0: no /Count.
// Self-contained (this file, page_trees.cpp and pdf_bytes.h), for benchmarks to build too.
#pragma once

#include <QByteArray>
#include <QColor>

// The colour page k (0-based, in the order the file writes them) fills itself with.
QColor tree_page_colour(int k);

// `levels` nodes under one another, each listing the next twice, the last listing `leaves`
// distinct pages: 2^(levels-1) x leaves pages by their paths. Every node gives /Count `count`.
QByteArray doubled_page_tree(int levels, long long count, int leaves = 1, bool packed = false);

// The root listing one node `times` times; the node lists `pages` distinct pages (its /Count right),
// the root gives /Count `count`.
QByteArray node_listed_many_times(int times, long long count, int pages = 1, bool packed = false);
