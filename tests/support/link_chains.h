// Links whose actions chain on by /Next as producers and attackers write them: actions by
// reference in object streams, an /Annots array by reference, chains that lead back into
// themselves, a long chain, one action listed again and again; and what such a chain does when a
// viewer follows it.
#pragma once

#include <QByteArray>
#include <QString>

#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <string>
#include <utility>
#include <vector>

// How the chain of a link_chain_pdf runs.
enum class LinkChain {
  kSelfLoop,      // a GoTo whose /Next is itself
  kBackAndForth,  // a URI, then a GoTo whose /Next leads back to the URI
  kUriLoop,       // two URIs, each the other's /Next: no GoTo, so nothing to point at a page
  kLong,          // `count` GoTos, each the next's /Next, to pages One, Two, Three in turn
  // A GoTo to page Three whose /Next lists `count` times a GoTo to page Two, whose /Next is an array
  // by reference listing that GoTo as often; page Three's link chains to that array.
  kRepeatedNext,
};

// Three pages showing "One", "Two", "Three". Page One's /Annots (by reference) holds two links to
// the chain's first action, page Two's one link to an action further down the same chain (its
// middle for kLong), page Three's one link whose own action, given directly, is a URI whose /Next
// is the chain's first action (or as said). The chain's objects are objects of their own, packed 100 to an object stream when
// packed, else written one by one.
QByteArray link_chain_pdf(LinkChain shape, int count = 0, bool packed = true);
// The chain of 9,000 actions and the file whose /Next lists one action 1,000 times (as a
// benchmark reads them).
inline QByteArray long_link_chain_pdf(int actions = 9000) { return link_chain_pdf(LinkChain::kLong, actions); }
inline QByteArray repeated_next_pdf(int times = 1000) { return link_chain_pdf(LinkChain::kRepeatedNext, times); }

// What a viewer does on following action (read through QPDF): each action of its chain once, in
// the order viewers run them (an action, then what its /Next gives, in order), as "GoTo n" (n the
// 1-based page among pages it leads to, 0 none) or the action's /S; at most `most` of them.
std::vector<std::string> chain_run(QPDFObjectHandle action, const std::vector<QPDFObjectHandle>& pages,
                                   size_t most = 100000);

// What a viewer runs on following each link of the file at path, by the link's page (1-based) and
// the left edge of its /Rect (chain_run).
using ChainRuns = std::map<std::pair<int, int>, std::vector<std::string>>;
ChainRuns chain_runs(const QString& path);
// What the links of the file at in run once its pages `job` (1-based, in order) are copied: each
// GoTo leads to the output's copy of its page made in the same pass over the file (the first copy
// where that pass has none), one to a page not copied is left out; a link whose own action is such
// a GoTo is gone.
ChainRuns expected_chain_runs(const QString& in, const std::vector<int>& job);

// What the file at path holds of link chains: its actions (objects that are GoTos or URIs), and the
// deepest nesting of values given directly within any one of them or of its annotations (an
// object's own value is depth 1).
struct ChainObjects {
  int actions = 0;
  int deepest = 0;
};
ChainObjects chain_objects(const QString& path);

// A book as pdfTeX with hyperref writes it: `pages` letter pages under page tree nodes of six kids,
// each page with five links (/Border [0 0 1], /H /I, /C [1 0 0]): four GoTo actions to names
// (section.N, page.N, equation.N.M, cite.KEY — a key written with escaped parentheses) and one to a
// web address; the names in the catalog's /Names /Dests tree of /Kids and /Limits, six names a leaf,
// each value a reference to << /D [page /XYZ x y null] >> (a few /Fit and /FitH), names given to
// pages far from the links that use them; links, names and the tree's nodes in object streams with a
// cross-reference stream, pages and contents at the top level.
QByteArray hyperref_book_pdf(int pages);

// Where each link of the file at path leads, as viewers read it (names looked up in the name tree
// through QPDF's reading): by the page it is on (1-based) and the left edge of its /Rect, the page it
// leads to (1-based; 0 none) and the view after it ("/XYZ 72 700 null"). Links to web addresses left out.
using LinkEnds = std::map<std::pair<int, int>, std::pair<int, std::string>>;
LinkEnds link_ends_read(const QString& path);
