/*
 * Makes lists of damaged PDFs in memory, some by seeded random damage to sound files and some
 * written by hand with a wrong structure. The sound files go through a temporary folder and come
 * back as bytes; the damage loop then copies one of them for each mutant and spoils the copy. The
 * hand-written files are lists of object bodies, a few with their finished bytes edited
 * afterwards, and do not depend on the seed. Both entry points return the random mutants first and
 * the structural ones after them. For encrypted output the base files are locked before they are
 * damaged, while each structural file is locked with its fault already in it.
 */
#include "support/pdf_mutants.h"

#include "support/encrypted_pdfs.h"
#include "support/page_trees.h"
#include "support/pdf_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <string>

namespace {

// Plain files as the fixture builder writes them: pages of one size, pages with crop boxes, turns
// and inherited entries, compressed content, and pages sharing one content stream.
std::vector<QByteArray> plain_files() {
  // The folder and its file go when the function returns, so only bytes may leave it.
  QTemporaryDir dir;
  auto bytes = [&](const std::vector<FixturePage>& pages, bool compress, bool shared) {
    const QString path = dir.filePath(QStringLiteral("base.pdf"));
    // The shared form takes just the first page and the number of pages; compress does not reach
    // it.
    const bool ok = shared ? write_fixture_shared(path, pages.front(), int(pages.size()))
                           : write_fixture(path, pages, compress);
    QFile f(path);
    return ok && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  FixturePage p;
  p.w = 300;
  p.h = 420;
  p.label = QStringLiteral("page");
  std::vector<FixturePage> mixed(4, p);
  mixed[0].crop = FixtureRect{10, 10, 290, 410};
  mixed[0].rotate = 90;
  mixed[1].inherit_media = true;
  mixed[1].inherit_rotate = true;
  mixed[1].rotate = -90;
  // One full turn plus 90, written as given: readers have to reduce it themselves.
  mixed[2].rotate = 450;
  mixed[2].trim = FixtureRect{5, 5, 295, 415};
  mixed[3].link_to_page = 1;
  mixed[3].bleed = FixtureRect{0, 0, 300, 420};
  return {bytes(std::vector<FixturePage>(4, p), false, false), bytes(std::vector<FixturePage>(4, p), true, false),
          bytes(mixed, false, false), bytes({p, p, p, p}, true, true)};
}

// Two pages, the first with `first` as its entries (and content object 4), the second plain.
QByteArray two_pages(const std::string& first, const std::string& content = stream("0 0 1 rg 10 10 50 50 re f")) {
  // Six objects, so the table and the trailer count seven with object 0. structural() searches for
  // the texts "/Size 7" and "xref\n0 7", so adding an object here means changing those calls too.
  return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R " + first + " >>", content,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 6 0 R >>",
                  stream("0 1 0 rg 20 20 50 50 re f")});
}

// The file still has two pages; the entries go on the first, after a sound media box and content.
QByteArray one_page_with(const std::string& entries) { return two_pages("/MediaBox [0 0 300 420] /Contents 4 0 R " + entries); }

// The order of the entries matters: encrypted_mutants gives out its ciphers by position, so a case
// put in the middle changes the cipher of those after it.
std::vector<PdfMutant> structural() {
  std::vector<PdfMutant> v;
  auto add = [&](const char* what, const QByteArray& bytes) { v.push_back({QString::fromLatin1(what), bytes}); };
  // Ends at the key, so each box text below completes the entry. Not all of them are arrays: "7 0
  // R" and "99 0 R" refer past the six objects that two_pages writes.
  const std::string box_page = "/Contents 4 0 R /MediaBox ";
  const std::string plain_page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R >>";
  const std::string content = stream("0 0 1 rg 10 10 50 50 re f");

  // Page trees that loop or lead astray.
  add("root in its own kids", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>", plain_page, content}));
  add("loop through a node",
      raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>", plain_page, content,
               "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 2 0 R] /Count 1 >>"}));
  // Nodes 2 and 5 name each other as /Parent. A search upwards for an entry the page lacks, such
  // as /Rotate, goes 2, 5, 2, 5 and meets no root.
  add("parents in a ring",
      raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 5 0 R >>",
               plain_page, content, "<< /Type /Pages /Kids [2 0 R] /Count 1 /Parent 2 0 R >>"}));
  add("page tree doubled 30 levels deep, /Count 4", doubled_page_tree(30, 4));
  add("page tree doubled 30 levels deep, /Count 2^29", doubled_page_tree(30, 1LL << 29, 1, true));
  add("one node listed 1000 times", node_listed_many_times(1000, 1000, 1, true));
  add("page listed twice", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", plain_page, content}));
  add("catalog as a kid", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R 1 0 R] /Count 2 >>", plain_page, content}));
  // There are four objects, so 99 is undefined, and the PDF standard has such a reference read as
  // null.
  add("kid that is missing", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 99 0 R] /Count 2 >>", plain_page, content}));
  add("kids not an array",
      raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids 3 0 R /Count 1 >>", plain_page, content}));
  // Written out instead of using plain_page because it must lack a media box: looking for an
  // inherited one leads from object 3 back to object 3.
  add("page is its own parent", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         "<< /Type /Page /Parent 3 0 R /Contents 4 0 R >>", content}));
  // These edits work on finished bytes, and replace() changes nothing when the text is not found,
  // so they depend on how raw_pdf spells its trailer. The trailer follows the table, so the
  // offsets in the table still hold.
  add("no catalog", two_pages("/MediaBox [0 0 300 420] /Contents 4 0 R").replace("/Root 1 0 R", ""));
  add("catalog is a number", two_pages("/MediaBox [0 0 300 420] /Contents 4 0 R").replace("/Root 1 0 R", "/Root 7"));

  // Huge lengths and counts.
  add("content length beyond the file", two_pages("/MediaBox [0 0 300 420] /Contents 4 0 R",
                                                  "<< /Length 99999999999 >>\nstream\n0 g 0 0 9 9 re f\nendstream"));
  add("negative content length", two_pages("/MediaBox [0 0 300 420] /Contents 4 0 R",
                                           "<< /Length -5 >>\nstream\n0 g 0 0 9 9 re f\nendstream"));
  // 2147483647 is 2^31 - 1: one more page overflows a 32-bit int.
  add("page count at the integer limit", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                  "<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>", plain_page,
                                                  content}));
  add("negative page count",
      raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count -1 >>", plain_page, content}));
  add("page count beyond any integer",
      raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1000000000000000000000000 >>", plain_page, content}));
  add("object count at the integer limit",
      two_pages("/MediaBox [0 0 300 420] /Contents 4 0 R").replace("/Size 7", "/Size 2147483647"));
  // The section announces 999999999 entries where seven follow, so a reader that reserves memory
  // by the count asks for far too much.
  add("cross-reference section beyond the file",
      two_pages("/MediaBox [0 0 300 420] /Contents 4 0 R").replace("xref\n0 7", "xref\n0 999999999"));
  {
    std::string kids;
    for (int i = 0; i < 500; ++i) kids += "3 0 R ";
    add("one page listed 500 times",
        raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [" + kids + "] /Count 500 >>", plain_page,
                 content}));
  }
  // The operand is 10^400, past the largest double (about 1.8 * 10^308).
  add("operand of 400 digits",
      two_pages("/MediaBox [0 0 300 420] /Contents 4 0 R", stream("1" + std::string(400, '0') + " 0 0 1 0 0 cm 0 g 0 0 9 9 re f")));

  // Deep nesting.
  {
    const int n = 6000;
    std::vector<std::string> tree = {"<< /Type /Catalog /Pages 2 0 R >>"};
    // Node i is object i + 2, since the catalog is object 1, so its kid is i + 3 and its parent i
    // + 1. The first node (object 2) has no parent; the last (i = 5999) is object 6001, and its
    // kid 6002 is the page added below.
    for (int i = 0; i < n; ++i)
      tree.push_back("<< /Type /Pages /Kids [" + std::to_string(i + 3) + " 0 R] /Count 1" +
                     (i ? " /Parent " + std::to_string(i + 1) + " 0 R" : std::string()) + " >>");
    tree.push_back("<< /Type /Page /Parent " + std::to_string(n + 1) + " 0 R /MediaBox [0 0 300 420] >>");
    add("page tree 6000 levels deep", raw_pdf(tree));
    std::vector<std::string> chain = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R "
                                      "/Resources << /Properties << /P 5 0 R >> >> >>",
                                      content};
    // Link i is object i + 5 and points to i + 6. The last one, object 6004, points to the empty
    // dictionary 6005 that ends the chain.
    for (int i = 0; i < n; ++i) chain.push_back("<< /Next " + std::to_string(i + 6) + " 0 R >>");
    chain.push_back("<< >>");
    add("resources chained 6000 deep", raw_pdf(chain));
    // Object 2 now lists the page twice, so the whole chain can be reached a second time.
    chain[1] = "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>";
    add("resources chained 6000 deep, page listed twice", raw_pdf(chain));
  }
  add("content nested 50000 arrays deep",
      two_pages("/MediaBox [0 0 300 420] /Contents 4 0 R", stream(std::string(50000, '[') + " 0 g 0 0 9 9 re f")));
  {
    std::string nested;
    // Nested directly and not through references, so merely parsing the page object goes 5000
    // levels down.
    for (int i = 0; i < 5000; ++i) nested += "<< /A ";
    for (int i = 0; i < 5000; ++i) nested += ">> ";
    add("page entry nested 5000 dictionaries deep", one_page_with("/Extra " + nested));
  }
  // Object 5 names itself as /X in its own resources and draws /X before it paints, so an
  // interpreter without a limit never gets to the painting operators.
  add("form that draws itself",
      raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R "
               "/Resources << /XObject << /X 5 0 R >> >> >>",
               stream("/X Do"),
               stream("/X Do 0 1 0 0 k 0 0 5 5 re f",
                      " /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /X 5 0 R >> >>")}));

  // Odd boxes.
  for (const char* box : {"[0 0 0 0]", "[0 0 1e30 1e30]", "[0 0 1000000000000000000000000000000 420]", "(A4)",
                          "[0 0 300]", "[0 0 300 420 10]", "[300 420 0 0]", "[-1000000000 -1000000000 1000000000 1000000000]",
                          "[/a /b /c /d]", "[0 0 0.000000000001 0.000000000001]", "7 0 R", "99 0 R"})
    add((std::string("media box ") + box).c_str(), two_pages(box_page + box));
  add("no media box", two_pages("/Contents 4 0 R"));
  // Shares no point with the media box, so cutting one to the other leaves nothing.
  add("crop box outside the media box", one_page_with("/CropBox [1000 1000 1300 1420]"));
  add("crop box under a point", one_page_with("/CropBox [0 0 0.5 0.5]"));
  add("crop box of 1e30", one_page_with("/CropBox [0 0 1e30 1e30]"));

  // Odd turns.
  for (const char* turn : {"45", "-90", "450", "3600", "99999999999", "-2147483648", "1500.7", "/Ninety", "(90)", "[90]"})
    add((std::string("rotate ") + turn).c_str(), one_page_with(std::string("/Rotate ") + turn));
  // plain_page has no /Rotate of its own and so takes 135 from the node, which is no multiple of
  // 90.
  add("inherited odd rotate",
      raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate 135 >>",
               plain_page, content}));
  return v;
}

}  // namespace

namespace {

// `count` mutants of the files `bases` (each kind of damage in turn).
std::vector<PdfMutant> mutated(const std::vector<QByteArray>& bases, uint32_t seed, int count) {
  // The engine's raw output only: its sequence is fixed by the standard, where distributions are not.
  std::mt19937 rng(seed);
  // A number from 0 to n - 1. For n of 0 or less it gives 0 without drawing from the engine.
  auto below = [&](qsizetype n) { return n > 0 ? qsizetype(rng() % uint32_t(n)) : qsizetype(0); };
  std::vector<PdfMutant> v;
  for (int i = 0; i < count; ++i) {
    // The order of the draws (file, place, then what the kind needs) settles what a seed gives:
    // one draw added, dropped or moved changes the mutants that follow.
    const qsizetype b = below(qsizetype(bases.size()));
    QByteArray bytes = bases[size_t(b)];
    const qsizetype at = below(bytes.size());
    QString what;
    // The kinds take turns: a count of 10 gives three mutants each of the first two and two each
    // of the others.
    switch (i % 4) {
      case 0: {  // byte flips
        const int flips = 1 + int(below(4));
        for (int k = 0; k < flips; ++k) {
          const qsizetype pos = k ? below(bytes.size()) : at;
          // The mask is 1 to 255, never 0, so each flip really changes its byte. Only the first
          // flip falls at the place named in the label.
          bytes[pos] = char(bytes[pos] ^ char(1 + below(255)));
        }
        what = QStringLiteral("%1 flips from %2").arg(flips).arg(at);
        break;
      }
      case 1:  // truncation
        bytes.truncate(at);
        what = QStringLiteral("cut at %1").arg(at);
        break;
      case 2: {  // zeroed run
        // Cut short at the end of the file: in 1000 bytes, a run of 120 from 950 becomes 50.
        const qsizetype n = std::min<qsizetype>(1 + below(200), bytes.size() - at);
        for (qsizetype k = 0; k < n; ++k) bytes[at + k] = '\0';
        what = QStringLiteral("%1 zeros at %2").arg(n).arg(at);
        break;
      }
      default: {  // offsets shifted: bytes put in or taken out
        const qsizetype n = 1 + below(50);
        // Either way the bytes behind the place move by n, so cross-reference offsets to objects
        // there no longer fit.
        if (rng() % 2) {
          bytes.insert(at, QByteArray(n, ' '));
          what = QStringLiteral("%1 bytes put in at %2").arg(n).arg(at);
        } else {
          bytes.remove(at, n);
          what = QStringLiteral("%1 bytes taken out at %2").arg(n).arg(at);
        }
        break;
      }
    }
    v.push_back({QStringLiteral("file %1, ").arg(b) + what, bytes});
  }
  return v;
}

}  // namespace

std::vector<PdfMutant> pdf_mutants(uint32_t seed, int count) {
  std::vector<PdfMutant> v = mutated(plain_files(), seed, count);
  for (PdfMutant& m : structural()) v.push_back(std::move(m));
  return v;
}

std::vector<PdfMutant> encrypted_mutants(uint32_t seed, int count) {
  // Each plain file under each cipher, with its objects at the top level and packed in object
  // streams; the structural ones under the ciphers in turn (where QPDF's writer can write them).
  const Lock locks[] = {Lock::kRc4_40, Lock::kRc4_128, Lock::kAes128, Lock::kAes256};
  // Bases are numbered plain file times 4 plus cipher, the number shown in a mutant's label: "file
  // 6" is plain file 1 under AES-128. The ciphers at odd places, RC4 128 and AES-256, get the
  // packed form.
  std::vector<QByteArray> bases;
  for (const QByteArray& plain : plain_files())
    for (size_t k = 0; k < std::size(locks); ++k)
      bases.push_back(encrypted_by_writer(k % 2 ? packed_in_object_streams(plain) : plain, locks[k], "", k % 2 == 1));
  std::vector<PdfMutant> v = mutated(bases, seed, count);
  size_t k = 0;
  for (PdfMutant& m : structural()) {
    QByteArray locked;
    try {
      // k moves on before the call can throw, so a file that cannot be written does not shift the
      // ciphers of the later ones.
      locked = encrypted_by_writer(m.bytes, locks[k++ % std::size(locks)]);
    } catch (const std::exception&) {
      // Left out without a trace, so the list can be shorter than count plus the structural files.
      continue;
    }
    if (!locked.isEmpty()) v.push_back({m.what + QStringLiteral(", encrypted"), locked});
  }
  return v;
}
