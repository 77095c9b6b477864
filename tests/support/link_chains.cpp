/*
 * Builds PDFs whose links run through chains of actions or through named destinations, and reads
 * such files with QPDF to tell where their links lead. The builders assign object numbers by hand
 * and give the bodies to PdfBytes, written plainly or packed into object streams. On the reading
 * side, chain_runs follows each link with chain_run, and expected_chain_runs turns that result
 * into what a copy of chosen pages has to show. Results are keyed by page and by the left edge of
 * /Rect, so links on one page need different left edges.
 */
#include "support/link_chains.h"

#include "support/pdf_bytes.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include <QFile>

#include <algorithm>
#include <memory>
#include <set>

namespace {

// /Length counts data alone; the line break before endstream lies outside it.
std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string ref(int n) { return std::to_string(n) + " 0 R"; }

}  // namespace

// The shape settles the chain's objects first; the fixed pages and links that point into the chain
// are written next, and the chain itself last. Page One's links enter at object 20, while middle
// and three say where those of the other two pages come in.
QByteArray link_chain_pdf(LinkChain shape, int count, bool packed) {
  // Pages 3, 5, 7 (contents 4, 6, 8); font 9; page One's /Annots 10 (links 11, 12); page Two's link
  // 13, page Three's 14; the chain's objects from 20 on.
  constexpr int kFirst = 20;
  const std::string page[3] = {ref(3), ref(5), ref(7)};
  std::vector<std::string> actions;  // the chain's objects, numbered from kFirst
  int middle = kFirst;  // what page Two's link leads to
  int three = kFirst;   // what the action of page Three's link chains to
  // p counts from 0, so go_to(1, ...) leads to page Two. An empty next leaves /Next out and ends
  // the chain there.
  auto go_to = [&](int p, const std::string& next) {
    return "<< /Type /Action /S /GoTo /D [" + page[p] + " /Fit]" + (next.empty() ? "" : " /Next " + next) + " >>";
  };
  switch (shape) {
    case LinkChain::kSelfLoop:
      // Object 20 is its own /Next. Page Two's link enters at 21, outside the loop, so its run is
      // /URI, then GoTo 2.
      actions = {go_to(1, ref(kFirst)), "<< /S /URI /URI (https://example.org/) /Next " + ref(kFirst) + " >>"};
      middle = kFirst + 1;
      break;
    case LinkChain::kBackAndForth:
      actions = {"<< /S /URI /URI (https://example.org/) /Next " + ref(kFirst + 1) + " >>", go_to(2, ref(kFirst))};
      // Entering at the GoTo turns the order round: page Two's link runs GoTo 3, then /URI, page
      // One's links the reverse.
      middle = kFirst + 1;
      break;
    case LinkChain::kUriLoop:
      actions = {"<< /S /URI /URI (https://example.org/a) /Next " + ref(kFirst + 1) + " >>",
                 "<< /S /URI /URI (https://example.org/b) /Next " + ref(kFirst) + " >>"};
      middle = kFirst + 1;
      break;
    case LinkChain::kLong:
      // Object 20 + i leads on to the one after it, and the last has no /Next. With count = 9000
      // the chain fills objects 20 to 9019 and page Two's link enters at 4520. Count has to be at
      // least 1, since the links refer to object 20.
      for (int i = 0; i < count; ++i) actions.push_back(go_to(i % 3, i + 1 < count ? ref(kFirst + i + 1) : ""));
      middle = kFirst + count / 2;
      break;
    // Object 20 lists 21 count times, 21 chains to 22, and 22 is an array listing 21 as often.
    // Followed without remembering what has run, each visit to 21 would start count more. With
    // each action run once, page One's links give GoTo 3, GoTo 2.
    case LinkChain::kRepeatedNext: {
      std::string again = "[";
      for (int i = 0; i < count; ++i) again += ref(kFirst + 1) + " ";
      again += "]";
      actions = {go_to(2, again), go_to(1, ref(kFirst + 2)), again};
      middle = kFirst + 1;
      three = kFirst + 2;
      break;
    }
  }
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 /MediaBox [0 0 300 400] >>");
  const char* words[] = {"One", "Two", "Three"};
  for (int i = 0; i < 3; ++i) {
    const std::string annots = i == 0 ? " /Annots 10 0 R" : i == 1 ? " /Annots [13 0 R]" : " /Annots [14 0 R]";
    b.obj(3 + 2 * i, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 9 0 R >> >> /Contents " +
                         std::to_string(4 + 2 * i) + " 0 R" + annots + " >>");
    b.obj(4 + 2 * i, stream("BT /F1 20 Tf 40 350 Td (" + std::string(words[i]) + ") Tj ET\n"));
  }
  b.obj(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  b.obj(10, "[11 0 R 12 0 R]");
  // The left edge tells page One's two links apart when they are read back: 0 and 100.
  auto link = [&](int left, int action) {
    return "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(left) + " 0 " + std::to_string(left + 50) +
           " 20] /Border [0 0 0] /A " + ref(action) + " >>";
  };
  b.obj(11, link(0, kFirst));
  b.obj(12, link(100, kFirst));
  b.obj(13, link(0, middle));
  // The first action has no object number here, so the shared chain is reached only through its
  // /Next.
  b.obj(14, "<< /Type /Annot /Subtype /Link /Rect [0 0 50 20] /A << /S /URI /URI (https://example.org/three) /Next " +
                ref(three) + " >> >>");
  if (!packed) {
    for (size_t i = 0; i < actions.size(); ++i) b.obj(kFirst + int(i), actions[i]);
    b.end_section(false);
    return b.bytes();
  }
  // A section (with its own cross-reference stream) for each object stream, the last actions first,
  // so that every stream is numbered after all the actions.
  for (size_t end = actions.size(); end > 0;) {
    // The short section comes last: 250 actions go out as objects 170 to 269, 70 to 169, then 20
    // to 69. The first section also takes in the pages and links written above.
    const size_t begin = end > 100 ? end - 100 : 0;
    for (size_t i = begin; i < end; ++i) b.packed(kFirst + int(i), actions[i]);
    b.end_section(true);
    end = begin;
  }
  return b.bytes();
}

// Walks the chain with a stack instead of recursion, so a chain of thousands of actions doesn't
// deepen the call stack. The walk ends when nothing is left to follow or when the run holds most
// entries.
std::vector<std::string> chain_run(QPDFObjectHandle action, const std::vector<QPDFObjectHandle>& pages, size_t most) {
  std::vector<std::string> run;
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> todo{action};
  while (!todo.empty() && run.size() < most) {
    QPDFObjectHandle a = todo.back();
    todo.pop_back();
    // Only an action with an object number can be met again, and this check is what ends a loop. A
    // direct action has no identity to remember and runs wherever it stands.
    if (a.isIndirect() && !seen.insert(a.getObjGen()).second) continue;
    if (!a.isDictionary()) continue;
    if (a.getKey("/S").isNameAndEquals("/GoTo")) {
      QPDFObjectHandle d = a.getKey("/D");
      // Stays 0 where /D is a name or its page is not in pages; the action still counts as run.
      int to = 0;
      if (d.isArray() && d.getArrayNItems() > 0 && d.getArrayItem(0).isIndirect())
        for (size_t k = 0; k < pages.size(); ++k)
          if (pages[k].getObjGen() == d.getArrayItem(0).getObjGen()) to = int(k) + 1;
      run.push_back("GoTo " + std::to_string(to));
    } else {
      run.push_back(a.getKey("/S").unparse());
    }
    QPDFObjectHandle next = a.getKey("/Next");
    if (next.isArray()) {
      const std::vector<QPDFObjectHandle> items = next.getArrayAsVector();
      // Pushed in reverse so that the first item is popped first, and whatever it chains to runs
      // before its siblings. With /Next [A B] and A chaining to C, the run is A, C, B.
      todo.insert(todo.end(), items.rbegin(), items.rend());
    } else if (next.isDictionary()) {
      todo.push_back(next);
    }
  }
  return run;
}

// An annotation without an /A gets an empty run. Where two annotations on a page share a left
// edge, the later one replaces the earlier.
ChainRuns chain_runs(const QString& path) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  ChainRuns runs;
  for (size_t k = 0; k < pages.size(); ++k) {
    QPDFObjectHandle list = pages[k].getKey("/Annots");
    if (!list.isArray()) continue;
    for (QPDFObjectHandle a : list.getArrayAsVector())
      runs[{int(k) + 1, int(a.getKey("/Rect").getArrayItem(0).getNumericValue())}] = chain_run(a.getKey("/A"), pages);
  }
  return runs;
}

// Goes through the numbered objects only, so an action written inside an annotation is not counted
// in actions but does add to that annotation's depth.
ChainObjects chain_objects(const QString& path) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  ChainObjects c;
  for (QPDFObjectHandle o : q.getAllObjects()) {
    if (!o.isDictionary()) continue;
    const bool action = o.getKey("/S").isNameAndEquals("/GoTo") || o.getKey("/S").isNameAndEquals("/URI");
    if (action) ++c.actions;
    if (!action && !o.getKey("/Type").isNameAndEquals("/Annot")) continue;
    // Walks direct values only. A cycle needs a reference somewhere, so the walk ends without a
    // record of what it has seen. For << /S /GoTo /D [3 0 R /Fit] >> the dictionary is depth 1,
    // the array 2 and /Fit 3.
    std::vector<std::pair<QPDFObjectHandle, int>> todo{{o, 1}};
    while (!todo.empty()) {
      auto [at, depth] = todo.back();
      todo.pop_back();
      c.deepest = std::max(c.deepest, depth);
      std::vector<QPDFObjectHandle> below;
      if (at.isArray()) below = at.getArrayAsVector();
      if (at.isDictionary())
        for (auto& [key, item] : at.getDictAsMap()) below.push_back(item);
      for (QPDFObjectHandle b : below)
        if (!b.isIndirect()) todo.emplace_back(b, depth + 1);
    }
  }
  return c;
}

ChainRuns expected_chain_runs(const QString& in, const std::vector<int>& job) {
  const ChainRuns input = chain_runs(in);
  // Gives the 1-based output position of the given copy of a page, the first copy where there are
  // fewer, or 0 where the page is not in the job. For job {1, 2, 1}, page 1 with copy 1 gives 3,
  // while page 2 with copy 1 falls back to 2.
  auto output_page = [&](int page, int copy) {
    int first = 0;
    for (size_t k = 0, seen = 0; k < job.size(); ++k) {
      if (job[k] != page) continue;
      if (!first) first = int(k) + 1;
      if (int(seen++) == copy) return int(k) + 1;
    }
    return first;
  };
  ChainRuns runs;
  for (size_t k = 0; k < job.size(); ++k) {
    // Counts earlier uses of the same page, so the first copy is 0. It stands for the pass over
    // the file, and the link's targets are looked up with it.
    const int copy = int(std::count(job.begin(), job.begin() + std::ptrdiff_t(k), job[k]));
    for (const auto& [where, run] : input) {
      if (where.first != job[k]) continue;
      std::vector<std::string> mapped;
      for (size_t i = 0; i < run.size(); ++i) {
        if (run[i].rfind("GoTo ", 0) != 0) {
          mapped.push_back(run[i]);
          continue;
        }
        // Page 0, a GoTo that led nowhere in the input, matches no job entry and is dropped like a
        // page that was not copied. A dropped action further down the chain is skipped and the
        // rest of the run is kept.
        const int to = output_page(std::stoi(run[i].substr(5)), copy);
        if (to) mapped.push_back("GoTo " + std::to_string(to));
        else if (i == 0) break;  // the link's own action leads nowhere: the link is left out
      }
      if (!mapped.empty()) runs[{int(k) + 1, where.second}] = mapped;
    }
  }
  return runs;
}

// Needs at least one page. Page tree leaves take numbers from 21 and pages start at 100, so the
// two ranges stay apart up to 79 leaves, which is 474 pages.
QByteArray hyperref_book_pdf(int pages) {
  // Numbers: 1 catalog; pages 100 + 2k, their contents 101 + 2k; page tree nodes from 20; the font 3;
  // links, names' values and the tree's nodes packed after the pages.
  PdfBytes b("%PDF-1.5\n%\xd0\xd4\xc5\xd8\n");
  auto page_ref = [](int k) { return ref(100 + 2 * k); };
  int next = 100 + 2 * pages;
  std::vector<std::pair<int, std::string>> packed;
  // Gives out the number at once and keeps the body for later, so a reference can be used before
  // its object is written.
  auto pack = [&](const std::string& body) {
    packed.emplace_back(next, body);
    return ref(next++);
  };
  // The names: each a destination on some page, given far from where it is used.
  struct Name {
    // The key is the name as a reader sees it; written is the same name escaped for a literal
    // string. They differ only for the cite names, whose parentheses are escaped.
    std::string key, written, dest;
  };
  std::vector<Name> names;
  for (int k = 0; k < pages; ++k) {
    // Spreads the targets: with 20 pages, section.1 leads to the fourth page and section.11 to the
    // fourteenth.
    const int to = (k * 5 + 3) % pages;
    names.push_back({"section." + std::to_string(k + 1), "section." + std::to_string(k + 1),
                     "[" + page_ref(to) + " /XYZ 72 " + std::to_string(700 - k % 7 * 10) + " null]"});
    names.push_back({"page." + std::to_string(k + 1), "page." + std::to_string(k + 1),
                     k % 4 == 0 ? "[" + page_ref(k) + " /Fit]" : "[" + page_ref(k) + " /XYZ 0 792 null]"});
    names.push_back({"equation." + std::to_string(k % 9 + 1) + "." + std::to_string(k + 1),
                     "equation." + std::to_string(k % 9 + 1) + "." + std::to_string(k + 1),
                     "[" + page_ref((k * 7 + 1) % pages) + " /FitH 400.5]"});
    names.push_back({"cite.Knuth(" + std::to_string(k) + ")", "cite.Knuth\\(" + std::to_string(k) + "\\)",
                     "[" + page_ref(pages - 1 - k) + " /XYZ 100.25 500 null]"});
  }
  // A name tree is searched by /Limits, so the keys have to be in byte order: section.10 comes
  // before section.2. The unescaped key is what counts, because a reader compares names after
  // undoing the escapes.
  std::sort(names.begin(), names.end(), [](const Name& a, const Name& c) { return a.key < c.key; });
  // Leaves of six, nodes of six leaves, as pdfTeX writes the tree.
  struct Node {
    std::string ref, first, last;  // first and last keys as written
  };
  std::vector<Node> level;
  for (size_t i = 0; i < names.size(); i += 6) {
    const size_t end = std::min(names.size(), i + 6);
    std::string leaf = "<< /Names [";
    for (size_t k = i; k < end; ++k) leaf += "(" + names[k].written + ") " + pack("<< /D " + names[k].dest + " >>") + " ";
    leaf += "] /Limits [(" + names[i].written + ") (" + names[end - 1].written + ")] >>";
    level.push_back({pack(leaf), names[i].written, names[end - 1].written});
  }
  // Each round groups six nodes under one until a single node is left. With 20 pages there are 80
  // names, so 14 leaves, then 3 nodes, then 1. A tree of one leaf skips the loop.
  while (level.size() > 1) {
    std::vector<Node> up;
    for (size_t i = 0; i < level.size(); i += 6) {
      const size_t end = std::min(level.size(), i + 6);
      std::string node = "<< /Kids [";
      for (size_t k = i; k < end; ++k) node += level[k].ref + " ";
      node += "] /Limits [(" + level[i].first + ") (" + level[end - 1].last + ")] >>";
      up.push_back({pack(node), level[i].first, level[end - 1].last});
    }
    level = up;
  }
  // The root of a name tree carries no /Limits, so it is a node of its own above the last one.
  const std::string tree = pack("<< /Kids [" + level[0].ref + "] >>");
  b.obj(1, "<< /Type /Catalog /Pages 20 0 R /Names << /Dests " + tree + " >> /PageMode /UseOutlines >>");
  b.obj(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // The page tree: leaves of six pages under one root.
  const int leaves = (pages + 5) / 6;
  std::string root_kids;
  for (int n = 0; n < leaves; ++n) {
    std::string kids;
    const int count = std::min(6, pages - 6 * n);
    for (int k = 6 * n; k < 6 * n + count; ++k) kids += page_ref(k) + " ";
    b.obj(21 + n, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " /Parent 20 0 R >>");
    root_kids += ref(21 + n) + " ";
  }
  b.obj(20, "<< /Type /Pages /Kids [" + root_kids + "] /Count " + std::to_string(pages) + " >>");
  for (int k = 0; k < pages; ++k) {
    std::string annots;
    auto link = [&](int left, const std::string& action) {
      annots += pack("<< /Type /Annot /Subtype /Link /Border [0 0 1] /H /I /C [1 0 0] /Rect [" + std::to_string(left) +
                     " 600 " + std::to_string(left + 40) + " 612] /A " + action + " >>") + " ";
    };
    auto go_to = [](const std::string& written) { return "<< /S /GoTo /D (" + written + ") >>"; };
    // The number has to stay within 1 to pages, or the link would name a destination the tree
    // doesn't hold.
    link(72, go_to("section." + std::to_string((k * 3) % pages + 1)));
    link(122, go_to("page." + std::to_string((k + pages / 2) % pages + 1)));
    // Repeats the formula the equation names were built with; changing one without the other
    // leaves the link without a target.
    link(172, go_to("equation." + std::to_string(k % 9 + 1) + "." + std::to_string(k + 1)));
    link(222, go_to("cite.Knuth\\(" + std::to_string((k * 11) % pages) + "\\)"));
    link(272, "<< /Type /Action /S /URI /URI (https://example.org/" + std::to_string(k) + ") >>");
    const std::string text = "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(k + 1) + ") Tj ET\n";
    b.obj(100 + 2 * k, "<< /Type /Page /Contents " + ref(101 + 2 * k) + " /Resources << /Font << /F1 3 0 R >> "
                       "/ProcSet [/PDF /Text] >> /MediaBox [0 0 612 792] /Parent " + ref(21 + k / 6) +
                       " /Annots [" + annots + "] >>");
    b.obj(101 + 2 * k, stream(text));
  }
  // Packed a hundred to an object stream, a section each, the last objects first, so that every
  // stream is numbered after all the packed objects.
  for (size_t end = packed.size(); end > 0;) {
    const size_t begin = end > 100 ? end - 100 : 0;
    for (size_t k = begin; k < end; ++k) b.packed(packed[k].first, packed[k].second);
    b.end_section(true);
    end = begin;
  }
  return b.bytes();
}

LinkEnds link_ends_read(const QString& path) {
  QPDF pdf;
  pdf.processFile(QFile::encodeName(path).constData());
  std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
  QPDFObjectHandle names = pdf.getRoot().getKey("/Names");
  std::unique_ptr<QPDFNameTreeObjectHelper> tree;
  if (names.isDictionary() && names.getKey("/Dests").isDictionary())
    tree = std::make_unique<QPDFNameTreeObjectHelper>(names.getKey("/Dests"), pdf);
  LinkEnds ends;
  for (size_t p = 0; p < pages.size(); ++p) {
    QPDFObjectHandle annots = pages[p].getKey("/Annots");
    if (!annots.isArray()) continue;
    for (QPDFObjectHandle a : annots.aitems()) {
      QPDFObjectHandle d = a.getKey("/Dest");
      QPDFObjectHandle action = a.getKey("/A");
      // /Dest is taken before /A. A link with neither is still recorded, as page 0 with an empty
      // view.
      if (d.isNull() && action.isDictionary()) {
        if (!action.getKey("/S").isNameAndEquals("/GoTo")) continue;
        d = action.getKey("/D");
      }
      // A name is looked up in the tree; one that isn't found becomes null and ends as page 0.
      if (d.isString() && tree) {
        QPDFObjectHandle value;
        d = tree->findObject(d.getUTF8Value(), value) ? value : QPDFObjectHandle::newNull();
      }
      // A name's value may be the destination array itself or a dictionary holding it under /D.
      if (d.isDictionary()) d = d.getKey("/D");
      int to = 0;
      std::string view;
      if (d.isArray() && d.getArrayNItems() > 0) {
        for (size_t k = 0; k < pages.size(); ++k)
          if (d.getArrayItem(0).isIndirect() && d.getArrayItem(0).getObjGen() == pages[k].getObjGen()) to = int(k) + 1;
        // The view is kept even where the page is unknown, and is joined by single spaces, as in
        // /FitH 400.5.
        for (int i = 1; i < d.getArrayNItems(); ++i) view += (i > 1 ? " " : "") + d.getArrayItem(i).unparse();
      }
      ends[{int(p) + 1, int(a.getKey("/Rect").getArrayItem(0).getNumericValue())}] = {to, view};
    }
  }
  return ends;
}
