/*
 * Writes a PDF whose links go to named destinations, then follows the links of PDFs made from it
 * to see where they land. make_named_manual first copies the drawing's resources and content, then
 * builds the pages, names, links, name tree and outline in memory, and writes them at the end.
 * Layout is the shared source of names: the names, links and outline take the chapter, section and
 * other structured names from it, so they agree by construction. check_links opens a job's input
 * and output in a Reader each, resolves destinations to a page index and a view, and uses
 * PageOrder to compare the two.
 */
#include "bench/named_manual.h"
#include "bench/bench_run.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {
namespace {

using QOH = QPDFObjectHandle;

// pdfTeX's fan-out: six names a leaf of the name tree, six kids a node (also for the page tree).
constexpr size_t kFanOut = 6;
constexpr int kChapterPages = 24;
// Must divide kChapterPages: 24 / 4 gives the six sections of a full chapter, and it makes every
// chapter's first page a section's first page too.
constexpr int kSectionPages = 4;

const char* const kAuthors[] = {"knuth", "lamport", "mittelbach", "goossens", "oberdiek", "carlisle", "rahtz",
                                "braams", "tantau", "feuersaenger", "wright", "fairbairns", "beeton", "hagen"};

// Where the named things of the manual are: page q (0-based) of chapter q / 24 + 1, its section
// (q % 24) / 4 + 1 beginning on the section's first page, one subsection, figure, equation, item
// and footnote on every page; the bibliography on the last pages.
struct Layout {
  int n = 0;
  int entries = 0;  // cite.KEY names, on the last bibliography_pages pages
  int bibliography_pages = 0;
  // At least one entry even for a file under five pages, because cite_page divides by entries and
  // the links take a remainder by it. For 2,400 pages this gives 480 entries on 24 pages, 20 a
  // page.
  explicit Layout(int pages) : n(pages), entries(std::max(1, pages / 5)), bibliography_pages(std::min(pages, kChapterPages)) {}

  static int chapter(int q) { return q / kChapterPages + 1; }
  // Section numbers start again in every chapter: q = 29 is the sixth page of chapter 2, so 5 / 4
  // + 1 = 2 gives section.2.2.
  static int section(int q) { return (q % kChapterPages) / kSectionPages + 1; }
  std::string chapter_name(int q) const { return "chapter." + std::to_string(chapter(q)); }
  std::string section_name(int q) const {
    return "section." + std::to_string(chapter(q)) + "." + std::to_string(section(q));
  }
  // The third number is the page's place in its section, which makes the name unique to the page:
  // q = 29 gives subsection.2.2.2.
  std::string subsection_name(int q) const {
    return "subsection." + std::to_string(chapter(q)) + "." + std::to_string(section(q)) + "." +
           std::to_string(q % kSectionPages + 1);
  }
  std::string equation_name(int q) const {
    return "equation." + std::to_string(chapter(q)) + "." + std::to_string(q % kChapterPages + 1);
  }
  // Keys as bibliographies have them; one in ten with brackets, which a PDF string escapes.
  std::string cite_name(int b) const {
    // Authors and years repeat as b grows, so the b at the end of the key is what keeps the names
    // unique. Entry 3 ends in (1973)3, entry 14 in :1984-14.
    const std::string author = kAuthors[b % (sizeof kAuthors / sizeof kAuthors[0])];
    if (b % 10 == 3) return "cite." + author + "(" + std::to_string(1970 + b % 50) + ")" + std::to_string(b);
    return "cite." + author + ":" + std::to_string(1970 + b % 50) + "-" + std::to_string(b);
  }
  int cite_page(int b) const {
    // Spreads the entries evenly in rising order: with 2,400 pages, entry 0 is on page 2376 and
    // entry 479 on 2376 + 479 * 24 / 480 = 2399. For b below entries the result stays below n. The
    // product is taken as long before the division.
    return n - bibliography_pages + static_cast<int>(static_cast<long>(b) * bibliography_pages / entries);
  }
};

QOH number(double v) {
  return v == std::floor(v) ? QOH::newInteger(static_cast<long long>(v)) : QOH::newReal(v, 2);
}

QOH rect(double x0, double y0, double x1, double y1) {
  return QOH::newArray({number(x0), number(y0), number(x1), number(y1)});
}

// The page has to be an indirect object, so that the array holds a reference to it. The null at
// the end is the zoom, which leaves the viewer's current one as it is.
QOH xyz(QOH page, double x, double y) {
  return QOH::newArray({page, QOH::newName("/XYZ"), number(x), number(y), QOH::newNull()});
}

// A value of the source file written again in another: it holds no references.
QOH rebuilt(QOH v) { return QOH::parse(v.unparseResolved()); }


// A node of a tree of six kids a node over `kids`; what the nodes are is left to make.
template <class Make>
std::vector<QOH> level_above(QPDF& pdf, const std::vector<QOH>& kids, Make make) {
  std::vector<QOH> up;
  // Calls make(i, end) once a node, in order, for the kids from i up to but not including end, so
  // a caller may append to a parallel list inside it. 13 kids give three nodes: 0-5, 6-11 and 12
  // alone.
  for (size_t i = 0; i < kids.size(); i += kFanOut) {
    const size_t end = std::min(kids.size(), i + kFanOut);
    up.push_back(pdf.makeIndirectObject(make(i, end)));
  }
  return up;
}

}  // namespace

// The steps depend on one another: destinations and links need the page objects, the name tree
// needs the sorted names, and writing comes last. *made is filled only after the write, so a false
// return leaves it untouched.
bool make_named_manual(const QString& drawing, const QString& path, int n, NamedManual* made) {
  try {
    // Stays open until the new file is written, since the data of streams copied from it may still
    // be read from here at that point.
    QPDF src;
    src.processFile(local(drawing).c_str());
    const std::vector<QPDFPageObjectHelper> drawn = QPDFPageDocumentHelper(src).getAllPages();
    // Without drawn pages the remainder by drawings.size() below would divide by zero, and without
    // output pages there would be no tree root or first chapter to take.
    if (drawn.empty() || n < 1) return false;
    QPDF out;
    out.emptyPDF();

    // Each drawn page once: its resources copied (fonts and figures shared by every page), its
    // content's encoded bytes kept to be given to each page that shows it.
    struct Drawn {
      QOH resources, media;
      // Runs parallel to filters: the bytes in data[s] are still encoded and can be read only with
      // the entries in filters[s].
      std::vector<std::shared_ptr<Buffer>> data;
      std::vector<std::pair<QOH, QOH>> filters;  // /Filter, /DecodeParms
    };
    std::vector<Drawn> drawings;
    drawings.reserve(drawn.size());
    for (QPDFPageObjectHelper ph : drawn) {
      QPDFPageObjectHelper page = ph;
      Drawn d;
      // getAttribute also finds a value inherited from the page tree, which a plain getKey on the
      // page would miss.
      QOH res = page.getAttribute("/Resources", false);
      // copyForeignObject accepts only indirect objects, so direct or missing resources are first
      // made an object of the source. Objects already copied from the same source are reused,
      // which keeps a font shared by several drawn pages single in the output.
      if (!res.isIndirect()) res = src.makeIndirectObject(res.isDictionary() ? res : QOH::newDictionary());
      d.resources = out.copyForeignObject(res);
      d.media = rebuilt(page.getAttribute("/MediaBox", false));
      QOH content = page.getObjectHandle().getKey("/Contents");
      // /Contents may be one stream or an array of them. A page without it yields a null here,
      // which the isStream test skips.
      std::vector<QOH> streams = content.isArray() ? content.getArrayAsVector() : std::vector<QOH>{content};
      for (QOH c : streams) {
        if (!c.isStream()) continue;
        d.data.push_back(c.getRawStreamData());
        QOH dict = c.getDict();
        d.filters.emplace_back(rebuilt(dict.getKey("/Filter")), rebuilt(dict.getKey("/DecodeParms")));
      }
      drawings.push_back(std::move(d));
    }

    // The pages: each with resources and content of its own (the content's bytes shared in memory).
    std::vector<QOH> pages;
    pages.reserve(n);
    for (int p = 0; p < n; ++p) {
      // The drawings repeat in turn: with 100 of them, page 250 shows drawing 50.
      Drawn& d = drawings[p % drawings.size()];
      QOH page = QOH::newDictionary();
      page.replaceKey("/Type", QOH::newName("/Page"));
      page.replaceKey("/MediaBox", d.media.shallowCopy());
      // Only the dictionary itself is new; the fonts and figures it refers to remain the same
      // objects, so a page costs a small dictionary and not another set of fonts.
      page.replaceKey("/Resources", out.makeIndirectObject(d.resources.shallowCopy()));
      std::vector<QOH> contents;
      for (size_t s = 0; s < d.data.size(); ++s) {
        QOH c = QOH::newStream(&out);
        c.replaceStreamData(d.data[s], d.filters[s].first, d.filters[s].second);
        contents.push_back(c);
      }
      page.replaceKey("/Contents", contents.size() == 1 ? contents[0] : QOH::newArray(contents));
      pages.push_back(out.makeIndirectObject(page));
    }
    // The page tree as pdfTeX writes it: six kids a node.
    {
      std::vector<QOH> level = pages;
      // counts[i] is the number of pages under level[i], and the two must be replaced together, as
      // a node's /Count is the sum over its kids.
      std::vector<long> counts(level.size(), 1);
      // The body runs at least once, so that even a single page gets a /Pages node above it. 2,400
      // pages go through 400, 67, 12 and 2 nodes to 1.
      do {
        std::vector<long> up_counts;
        std::vector<QOH> up = level_above(out, level, [&](size_t i, size_t end) {
          long count = 0;
          for (size_t k = i; k < end; ++k) count += counts[k];
          up_counts.push_back(count);
          std::vector<QOH> kids(level.begin() + static_cast<long>(i), level.begin() + static_cast<long>(end));
          QOH node = QOH::newDictionary();
          node.replaceKey("/Type", QOH::newName("/Pages"));
          node.replaceKey("/Kids", QOH::newArray(kids));
          node.replaceKey("/Count", QOH::newInteger(count));
          return node;
        });
        // /Parent has to wait until the nodes are indirect objects that can be referred to. The
        // kids are indirect as well, so the key lands in the shared page or node object.
        for (size_t i = 0; i < up.size(); ++i)
          for (QOH kid : up[i].getKey("/Kids").aitems()) kid.replaceKey("/Parent", up[i]);
        level = std::move(up);
        counts = std::move(up_counts);
      } while (level.size() > 1);
      // Takes the place of the empty tree that emptyPDF made. The last node left is the root and
      // so has no /Parent.
      out.getRoot().replaceKey("/Pages", level[0]);
    }

    // The names, and what each leads to: an array object mostly (pdfTeX), an array in the leaf
    // itself for items, a dictionary with /D for footnotes: all three forms a reader meets.
    const Layout at(n);
    std::vector<std::pair<std::string, QOH>> names;
    // An upper estimate: six names on every page, plus one in 24 for chapters, one in 4 for
    // sections and one in 5 for the bibliography, about 6.5. 2,400 pages make 15,580 names.
    names.reserve(static_cast<size_t>(n) * 7);
    for (int q = 0; q < n; ++q) {
      QOH pg = pages[q];
      const double top = 841.89;
      if (q % kChapterPages == 0)
        names.emplace_back(at.chapter_name(q), out.makeIndirectObject(QOH::newArray({pg, QOH::newName("/Fit")})));
      if (q % kSectionPages == 0) names.emplace_back(at.section_name(q), out.makeIndirectObject(xyz(pg, 56, 805)));
      names.emplace_back("page." + std::to_string(q + 1), out.makeIndirectObject(xyz(pg, 0, top)));
      // The height changes with the page, from 760 down to 448, so links to neighbouring pages
      // differ in the view that check_links compares and not just in the page.
      names.emplace_back(at.subsection_name(q), out.makeIndirectObject(xyz(pg, 56, 760 - (q % 7) * 52)));
      names.emplace_back("figure." + std::to_string(q + 1), out.makeIndirectObject(xyz(pg, 56, 240)));
      names.emplace_back(at.equation_name(q), out.makeIndirectObject(xyz(pg, 56, 500.5 - (q % 5) * 13)));
      names.emplace_back("Item." + std::to_string(q + 1), xyz(pg, 70, 600 - (q % 9) * 13));
      names.emplace_back("Hfootnote." + std::to_string(q + 1),
                         out.makeIndirectObject(QOH::newDictionary({{"/D", xyz(pg, 56, 60)}})));
    }
    for (int b = 0; b < at.entries; ++b)
      names.emplace_back(at.cite_name(b), out.makeIndirectObject(xyz(pages[at.cite_page(b)], 56, 700 - (b % 40) * 15)));
    // Lookup in a name tree relies on keys in byte order, not number order: page.10 comes before
    // page.2. The leaves and their /Limits below are cut straight from this order.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Links, ten a page as the rows of the existing manual: to sections, equations, figures,
    // pages, items, the page's footnote and the bibliography through /A GoTo, to subsections and
    // chapters through /Dest, and one web address.
    long links = 0, named_links = 0;
    for (int p = 0; p < n; ++p) {
      std::vector<QOH> annots;
      for (int a = 0; a < 10; ++a) {
        // Scatters a page's targets over the whole file, the same way on every run: of 2,400
        // pages, row 2 of page 100 goes to 700 + 262 + 1 = 963. The remainder keeps q a valid page
        // for small files too.
        const int q = static_cast<int>((static_cast<long>(p) * 7 + a * 131 + 1) % n);
        // Rows are 52 apart and the rectangles 12 high, so no two links of a page share a /Rect.
        // check_links depends on that to pair an output link with its source.
        const int y = 760 - a * 52;
        std::string target;
        switch (a) {
          // Steps back to the page where the section's name was added: q = 963 becomes 960,
          // section.41.1.
          case 0: target = at.section_name(q - q % kSectionPages); break;
          case 1: target = at.equation_name(q); break;
          case 2: target = "figure." + std::to_string(q + 1); break;
          case 3: target = "page." + std::to_string(q + 1); break;
          case 4: target = "Item." + std::to_string(q + 1); break;
          case 5: target = "Hfootnote." + std::to_string(p + 1); break;
          case 6: target = at.cite_name(static_cast<int>((static_cast<long>(p) * 13 + 7) % at.entries)); break;
          case 7: target = at.subsection_name(q); break;
          case 8: target = at.chapter_name(q); break;
          // Row 9 leaves target empty, which is what selects the web address below.
          default: break;
        }
        QOH link = QOH::parse("<< /Type /Annot /Subtype /Link /Border [0 0 1] /H /I /C [1 0 0] >>");
        link.replaceKey("/Rect", rect(56, y - 2, 300, y + 10));
        if (target.empty()) {
          link.replaceKey("/C", QOH::parse("[0 1 1]"));
          link.replaceKey("/A", QOH::newDictionary({{"/Type", QOH::newName("/Action")},
                                                    {"/S", QOH::newName("/URI")},
                                                    {"/URI", QOH::newString("https://example.invalid/manual/" +
                                                                            std::to_string(p + 1))}}));
        } else if (a >= 7) {
          // Rows 7 and 8, the subsection and the chapter, hold the name directly on the
          // annotation.
          link.replaceKey("/Dest", QOH::newString(target));
          ++named_links;
        } else {
          link.replaceKey("/A", QOH::newDictionary({{"/S", QOH::newName("/GoTo")}, {"/D", QOH::newString(target)}}));
          ++named_links;
        }
        annots.push_back(out.makeIndirectObject(link));
        ++links;
      }
      pages[p].replaceKey("/Annots", QOH::newArray(annots));
    }

    // The name tree: leaves of six names with their limits, nodes of six kids with theirs, and a
    // root of kids without limits.
    long nodes = 0;
    int levels = 1;
    std::vector<QOH> level;
    // The first and last name under each node of level, index for index. The level above needs
    // them for its own /Limits without going down to the leaves again.
    std::vector<std::pair<std::string, std::string>> limits;
    for (size_t i = 0; i < names.size(); i += kFanOut) {
      const size_t end = std::min(names.size(), i + kFanOut);
      std::vector<QOH> items;
      for (size_t k = i; k < end; ++k) {
        items.push_back(QOH::newString(names[k].first));
        items.push_back(names[k].second);
      }
      QOH leaf = QOH::newDictionary();
      leaf.replaceKey("/Names", QOH::newArray(items));
      leaf.replaceKey("/Limits", QOH::newArray({QOH::newString(names[i].first), QOH::newString(names[end - 1].first)}));
      level.push_back(out.makeIndirectObject(leaf));
      limits.emplace_back(names[i].first, names[end - 1].first);
    }
    nodes += static_cast<long>(level.size());
    // Stops at six nodes or fewer, which the root can hold. 15,580 names make 2,597 leaves, then
    // 433, 73, 13 and 3 nodes; with the root that is six levels and 3,120 nodes.
    while (level.size() > kFanOut) {
      std::vector<std::pair<std::string, std::string>> up_limits;
      level = level_above(out, level, [&](size_t i, size_t end) {
        // As the names are sorted, the range of a node runs from the first name of its first kid
        // to the last name of its last kid.
        up_limits.emplace_back(limits[i].first, limits[end - 1].second);
        QOH node = QOH::newDictionary();
        node.replaceKey("/Kids", QOH::newArray(std::vector<QOH>(level.begin() + static_cast<long>(i),
                                                                level.begin() + static_cast<long>(end))));
        node.replaceKey("/Limits", QOH::newArray({QOH::newString(limits[i].first),
                                                  QOH::newString(limits[end - 1].second)}));
        return node;
      });
      // Replaced only now, because the lambda reads the old limits while level_above runs.
      limits = std::move(up_limits);
      nodes += static_cast<long>(level.size());
      ++levels;
    }
    QOH tree = out.makeIndirectObject(QOH::newDictionary({{"/Kids", QOH::newArray(level)}}));
    ++nodes;
    ++levels;
    out.getRoot().replaceKey("/Names", out.makeIndirectObject(QOH::newDictionary({{"/Dests", tree}})));

    // The outline: chapters by a GoTo action object, their sections by /Dest, both to names.
    long entries = 0;
    QOH outlines = out.makeIndirectObject(QOH::newDictionary({{"/Type", QOH::newName("/Outlines")}}));
    std::vector<QOH> chapters;
    for (int c = 0; c * kChapterPages < n; ++c) {
      const int first = c * kChapterPages;
      QOH go = out.makeIndirectObject(
          QOH::newDictionary({{"/S", QOH::newName("/GoTo")}, {"/D", QOH::newString(at.chapter_name(first))}}));
      // Made an object before its sections, whose /Parent refers to it; /First, /Last and /Count
      // are added once the sections exist.
      QOH ch = out.makeIndirectObject(QOH::newDictionary(
          {{"/Title", QOH::newUnicodeString("Chapter " + std::to_string(c + 1))}, {"/A", go}, {"/Parent", outlines}}));
      std::vector<QOH> secs;
      // The last chapter may be short: with 30 pages, chapter 2 has sections at pages 24 and 28
      // only. Section 0 passes the test whenever the chapter exists, so secs is not empty below.
      for (int s = 0; s < kChapterPages / kSectionPages && first + s * kSectionPages < n; ++s) {
        const int q = first + s * kSectionPages;
        secs.push_back(out.makeIndirectObject(QOH::newDictionary(
            {{"/Title", QOH::newUnicodeString("Section " + std::to_string(c + 1) + "." + std::to_string(s + 1))},
             {"/Dest", QOH::newString(at.section_name(q))},
             {"/Parent", ch}})));
      }
      bench::chain_siblings(secs);
      ch.replaceKey("/First", secs.front());
      ch.replaceKey("/Last", secs.back());
      // A negative count marks the chapter as closed, with that many entries hidden under it. The
      // outline's own /Count therefore takes in the chapters alone.
      ch.replaceKey("/Count", QOH::newInteger(-static_cast<long long>(secs.size())));
      entries += 1 + static_cast<long>(secs.size());
      chapters.push_back(ch);
    }
    bench::chain_siblings(chapters);
    outlines.replaceKey("/First", chapters.front());
    outlines.replaceKey("/Last", chapters.back());
    outlines.replaceKey("/Count", QOH::newInteger(static_cast<long long>(chapters.size())));
    QOH root = out.getRoot();
    root.replaceKey("/Outlines", outlines);
    root.replaceKey("/PageMode", QOH::newName("/UseOutlines"));
    root.replaceKey("/OpenAction", QOH::newArray({pages[0], QOH::newName("/Fit")}));

    bench::write_compressed(out, path);
    if (made) *made = NamedManual{n, static_cast<long>(names.size()), nodes, levels, links, named_links, entries};
    return true;
  } catch (const std::exception& e) {
    // Reading, building and writing all end up here when QPDF throws; the caller sees false and
    // the reason goes to stderr.
    std::fprintf(stderr, "named manual: %s\n", e.what());
    return false;
  }
}

// ---- Where links lead -------------------------------------------------------------------------

namespace {

// A destination followed to its page (0-based index in the document, -1 for none) and view.
struct Target {
  int page = -1;
  std::string view;  // the items after the page, as text
};

class Reader {
public:
  // Throws when the file cannot be opened or parsed; check_links catches that and reports the
  // files as not read.
  explicit Reader(const QString& path) {
    pdf_.setSuppressWarnings(true);  // a peer's slips that QPDF mends are not what is counted
    pdf_.processFile(local(path).c_str());
    pages_ = pdf_.getAllPages();
    // Explicit destinations refer to a page object, so its object number is mapped to the page's
    // place in this document. Indexes from two Readers are not comparable without a PageOrder.
    for (size_t i = 0; i < pages_.size(); ++i) index_.emplace(pages_[i].getObjGen(), static_cast<int>(i));
    QOH names = pdf_.getRoot().getKey("/Names");
    if (names.isDictionary() && names.getKey("/Dests").isDictionary())
      tree_.emplace(names.getKey("/Dests"), pdf_);
    // The older form of named destinations, a plain dictionary looked up by name objects, whereas
    // strings go through the tree. Null when the catalog has none.
    dests_ = pdf_.getRoot().getKey("/Dests");
  }
  std::vector<QOH>& pages() { return pages_; }

  // The destination of a link annotation: its /Dest, or its GoTo action's /D; uninitialized when it
  // has neither (a web address).
  static QOH destination_of(QOH a) {
    if (a.hasKey("/Dest")) return a.getKey("/Dest");
    QOH act = a.getKey("/A");
    // Other actions, such as /GoToR to another file, also give the uninitialized handle, so
    // callers test isInitialized before using the result.
    if (act.isDictionary() && act.getKey("/S").isNameAndEquals("/GoTo")) return act.getKey("/D");
    return QOH();
  }

  // An explicit destination array, or what a name leads to in this document's names.
  std::optional<QOH> by_name(QOH d) {
    QOH value;
    if (d.isString() && tree_) {
      // A string missing from the tree gives nullopt, while a name missing from the /Dests
      // dictionary gives a null object, which follow turns away because it is not an array.
      if (!tree_->findObject(d.getUTF8Value(), value)) return std::nullopt;
    } else if (d.isName() && dests_.isDictionary()) {
      value = dests_.getKey(d.getName());
    } else {
      return std::nullopt;
    }
    // Unwraps the dictionary form, the one the manual's footnotes use, so that follow sees an
    // array for all three forms.
    if (value.isDictionary()) value = value.getKey("/D");
    return value;
  }

  // Resolves at most one name. The page stays -1 for an unknown name, for a value that is not an
  // array, and for a first item that is not a page object of this document, a plain page number
  // included.
  Target follow(QOH d) {
    Target t;
    if (d.isString() || d.isName()) {
      auto v = by_name(d);
      if (!v) return t;
      d = *v;
    }
    if (!d.isArray() || d.getArrayNItems() < 1) return t;
    QOH first = d.getArrayItem(0);
    if (first.isIndirect()) {
      auto it = index_.find(first.getObjGen());
      if (it != index_.end()) t.page = it->second;
    }
    // Numbers compared as numbers: a writer may spell 56 as 56.0.
    for (int i = 1; i < d.getArrayNItems(); ++i) {
      // The page is left out of the text, since it may rightly differ between input and output.
      // [page /XYZ 56 805 null] gives "/XYZ 56.00 805.00 null ".
      QOH v = d.getArrayItem(i);
      double x = 0;
      if (v.getValueAsNumber(x)) {
        char num[40];
        std::snprintf(num, sizeof num, "%.2f ", x);
        t.view += num;
      } else {
        t.view += v.unparseResolved() + " ";
      }
    }
    return t;
  }

  // Rounds to tenths of a point, so that another spelling of the same number still matches: the
  // first row's rectangle gives "560 7580 3000 7700 ". A missing or non-numeric rectangle gives an
  // empty key.
  static std::string rect_key(QOH a) {
    QOH r = a.getKey("/Rect");
    if (!r.isArray()) return {};
    std::string key;
    for (QOH v : r.aitems()) {
      double x = 0;
      if (!v.getValueAsNumber(x)) return {};
      key += std::to_string(std::lround(x * 10)) + " ";
    }
    return key;
  }

private:
  QPDF pdf_;
  std::vector<QOH> pages_;
  std::map<QPDFObjGen, int> index_;
  // Empty when the catalog has no /Names /Dests tree; string destinations then resolve to nothing.
  std::optional<QPDFNameTreeObjectHelper> tree_;
  QOH dests_;
};

bool is_link(QOH a) { return a.isDictionary() && a.getKey("/Subtype").isNameAndEquals("/Link"); }

}  // namespace

// Every link with a destination falls into exactly one of nowhere, named_found and explicit_page,
// so these three add up to internal. stride must not be zero, as it is a divisor. read is set
// last, so an exception part way leaves it false beside partial counts.
LinkCheck check_links(const QString& input, const QString& output, const PageOrder& order, int stride) {
  LinkCheck c;
  try {
    Reader in(input), out(output);
    const int n = static_cast<int>(out.pages().size());
    for (int k = 0; k < n; ++k) {
      QOH annots = out.pages()[k].getKey("/Annots");
      if (!annots.isArray()) continue;
      // With 2,400 pages and a stride of 47 this picks 55 pages: 52 multiples of 47 from 0 to
      // 2397, and pages 1, 2398 and 2399.
      const bool sample = k % stride == 0 || k < 2 || k >= n - 2;
      std::map<std::string, QOH> source_links;
      if (sample) {
        const int from = order.source_page(k);
        // An output with more pages than the order allows for can map outside the input, below
        // zero when reversed; such a page has no source links.
        if (from >= 0 && from < static_cast<int>(in.pages().size())) {
          QOH src = in.pages()[from].getKey("/Annots");
          if (src.isArray())
            for (QOH a : src.aitems())
              if (is_link(a)) source_links.emplace(Reader::rect_key(a), a);
        }
      }
      for (QOH a : annots.aitems()) {
        if (!is_link(a)) continue;
        ++c.links;
        QOH d = Reader::destination_of(a);
        // Web addresses count in links and nowhere else.
        if (!d.isInitialized()) continue;
        ++c.internal;
        const bool by_name = d.isString() || d.isName();
        const Target got = out.follow(d);
        if (by_name) ++c.named;
        if (got.page < 0) {
          ++c.nowhere;
        } else if (by_name) {
          ++c.named_found;
        } else {
          ++c.explicit_page;
        }
        if (!sample) continue;
        // Counted before the source link is looked up, so an output link with no counterpart in
        // the input lowers the share of right pages instead of dropping out.
        ++c.sampled;
        auto it = source_links.find(Reader::rect_key(a));
        if (it == source_links.end()) continue;
        QOH sd = Reader::destination_of(it->second);
        if (!sd.isInitialized()) continue;
        const Target want = in.follow(sd);
        // In a reversed 2,400-page file a link to input page 10 must reach 2389; in the file
        // combined with itself, a link on output page 2500 belongs to copy 1 and must reach 2410.
        // A source link that leads nowhere is not counted as right, even if the output's does the
        // same.
        if (want.page >= 0 && got.page == order.place(want.page, order.copy(k)) && got.view == want.view) ++c.right_page;
      }
    }
    c.read = true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "link check: %s\n", e.what());
  }
  return c;
}

std::string describe(const LinkCheck& c) {
  if (!c.read) return "links could not be read";
  // Room enough: eight counts of at most 20 characters and some 150 characters of wording stay
  // below 400.
  char text[400];
  std::snprintf(text, sizeof text,
                "%ld links, %ld to pages of the document: %ld explicit to a page, %ld by name (%ld of them found), %ld "
                "lead nowhere; %ld of %ld sampled lead to the right page",
                c.links, c.internal, c.explicit_page, c.named, c.named_found, c.nowhere, c.right_page, c.sampled);
  return text;
}

}  // namespace bench
