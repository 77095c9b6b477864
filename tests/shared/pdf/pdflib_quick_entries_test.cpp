// The one-pass reading of a link's entries beside the byte reader's own reading of a dictionary:
// where the one pass reads a dictionary at all, it reads the entries the other reads, and it
// reads none the other refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_links.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_decrypt.h"
#include "shared/pdf/pdflib_xref.h"
#include "support/encrypted_pdfs.h"
#include "support/pdf_bytes.h"

#include <qpdf/QPDF.hh>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The byte reader's reading: its entries, or false.
bool read_entries(const std::string& text, Entries& out) {
  out.clear();
  return pdfimpl::raw_text_entries(text, [&](std::string_view key, std::string_view value) {
    out.emplace_back(std::string(key), std::string(value));
    return true;
  });
}

// The one pass: whether it read the text, and its entries.
bool quick(const std::string& text, Entries& out) {
  std::vector<pdfimpl::EntryText> entries;
  out.clear();
  if (!pdfimpl::quick_entries(text.data(), text.data() + text.size(), entries)) return false;
  for (const pdfimpl::EntryText& e : entries) out.emplace_back(std::string(e.key), std::string(e.value));
  return true;
}

// Where the one pass reads text, both read the same; says whether it did.
bool agrees(const std::string& text) {
  Entries fast, full;
  const bool read_fast = quick(text, fast);
  const bool read_full = read_entries(text, full);
  if (read_fast) {
    EXPECT_TRUE(read_full) << text;
    EXPECT_EQ(fast, full) << text;
  }
  return read_fast;
}

}  // namespace

// Links as pdfTeX, LaTeX, office suites, cairo and qpdf write them (and as hand-made files do:
// no spaces, comments, escapes, odd numbers) are read in one pass, entry for entry as the byte
// reader reads them; what that reader refuses (unclosed values, a key that is no name, a word
// that is no value) is left to it, as are numbers too long to tell at a glance and nesting deeper
// than links go.
TEST(QuickEntries, ReadsWhatTheByteReaderReadsAndNothingItRefuses) {
  const char* const read[] = {
      "<< /A << /D (cite.key1) /S /GoTo >> /Border [ 0 0 1 ] /C [ 0 1 0 ] /H /I /Rect [ 182 744 230 755 ] "
      "/Subtype /Link /Type /Annot >>",
      "<< /Border [ 0 0 0 ] /Dest [ 5321 0 R /XYZ 56 800 0 ] /P 3 0 R /Rect [ 56 706 300 718 ] /Subtype /Link >>",
      "<</Type/Annot/Subtype/Link/Rect[0 0 10 10]/Dest[5 0 R/Fit]/Border[0 0 1[3 2]]>>",
      "<< /A << /S /URI /URI (https://example.invalid/manual/1#2) >> /Border [0 0 0] >>",
      "<< /Dest (a \\) b (nested) \\\\) /H /N >>",
      "<< /Dest <6e616d65> /Dest2 < 6E 61 6d > >>",
      "<< /Rect [+5 -0 .5 5. 007] /F 4 /Q null /Open true /Hide false >>",
      "<< /Rect [+.5 -5. .0 -0.25 123456789.5 12345678901234567] >>",
      "<< % a comment\n /Rect [1 2 3 4] % another\r /Dest [1 0 R /Fit] >>",
      "<< /A << /S /GoTo /D [ 3 0 R /FitH 700 ] /Next 9 0 R >> /BS << /W 0 /S /S >> >>",
      "<< /K [1 2 R 3 4 R] /M [1 2 3 R] /N 123456789 0 R /O 1234567890 >>",
      "<<\t/Empty <<>> /EmptyArray [] /Slash / /E <> >>",
      "<< /X [ [ [ [ << /Y [ 1 ] >> ] ] ] ] >>",
      "<< /Bo#72der [0 0 2] /Dest [3 0 R /Fit] /Dest [7 0 R /Fit] >>",
      "<< /Big 123456789012345678 /Neg -12345678901234567 >>",
      "  \n<< /Trailing 1 >> endobj",
  };
  for (const char* text : read) EXPECT_TRUE(agrees(text)) << text;

  const char* const refused[] = {
      "<< /Rect [1 2 3 4 >>",       "<< /Dest (unclosed >>",      "<< /A << /S /GoTo >>",
      "<< 1 2 >>",                  "<< /K ) >>",                 "<< /K > >>",
      "<< /K word >>",              "<< /K 1.2.3 >>",             "<< /K <6g> >>",
      "<< /K { } >>",               "<< /K R >>",                 "[ /Not a dictionary ]",
      "<< /K 1 0 R",                "",                           "<< /K [ ] ] >>",
      "<< /K --1 >>",               "<< /K 1234567890123456789 >>", "<< /K 9223372036854775808 >>",
      "<< /O 12 0R >>",             "<< /K +-1 >>",               "<< /K 1+ >>",
      "<< /K . >>",                 "<< /K -. >>",                "<< /K + >>",
      "<< /K 1-2 >>",
  };
  for (const char* text : refused) {
    Entries fast;
    EXPECT_FALSE(quick(text, fast)) << text;
  }
  // Deeper than any link nests: the byte reader's own reading decides.
  std::string deep = "<< /K ";
  for (int i = 0; i < 40; ++i) deep += "[ ";
  for (int i = 0; i < 40; ++i) deep += "] ";
  deep += ">>";
  Entries fast;
  EXPECT_FALSE(quick(deep, fast));
}

// Links mangled at random (bytes dropped, doubled, changed to PDF's delimiters and digits, cut
// short): wherever the one pass still reads one, the byte reader reads the same entries.
TEST(QuickEntries, MangledLinksReadAsTheByteReaderReadsThem) {
  const std::string seeds[] = {
      "<< /A << /D (section.1.2) /S /GoTo /Next 12 0 R >> /Border [ 0 0 1 ] /C [ 1 0 0 ] /H /I "
      "/Rect [ 56 758 300 770 ] /Subtype /Link /Type /Annot >>",
      "<</Dest[4 0 R/XYZ 56 800 0]/P 3 0 R/Rect[56 706.5 300 718]/Subtype/Link/F 4/Border[0 0 1[3]]>>",
      "<< /A << /S /URI /URI <68747470733a2f2f> >> /BS << /S /D /D [ 2 1 ] >> % note\n /Contents (a(b)c\\)) >>",
  };
  const char alphabet[] = "<>[]()/% \n0123456789R.-+#\\abx";
  std::mt19937 random(97);
  int read = 0;
  for (int round = 0; round < 6000; ++round) {
    std::string text = seeds[round % 3];
    const int edits = 1 + int(random() % 4);
    for (int k = 0; k < edits && !text.empty(); ++k) {
      const size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, text[at]); break;
        case 2: text[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
        default: text.resize(at); break;
      }
    }
    if (agrees(text)) ++read;
  }
  // Many still read (a changed digit, a space doubled): the one pass is held to them too.
  EXPECT_GT(read, 600);
}

namespace {

// A /Dests name tree packed in an object stream (the catalog in the file's body): kids in order and
// out of it, one written in place, leaves whose names are hex, escaped, given twice, no string at
// all, an odd last key; with `loop` a node among its own kids, with `body` one leaf in the file's body
// (with `junk`, something else than its endobj after it), and with both the looping node there too.
QByteArray tree_pdf(bool loop, bool body, bool junk = false) {
  PdfBytes pdf;
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 10 0 R >> >>");
  pdf.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  const std::string root = std::string("<< /Kids [12 0 R << /Names [(inplace) [3 0 R /Fit]] >> 11 0 R") +
                           (loop ? " 10 0 R" : "") + "] /Limits [(a) (z)] >>";
  if (loop && body) pdf.obj(10, root);  // the node among its own kids lies in the file's body too
  else pdf.packed(10, root);
  pdf.packed(11, "<<\n/Limits [(p) (z)]/Names[<7365632E32> 20 0 R (sec\\(3\\)) << /D [3 0 R /FitH 7] >> (dup) [3 0 R /Fit]"
                 " % a comment\n (odd)]>>");
  const std::string leaf = "<< /Names [(chap.1) [3 0 R /XYZ 0 100 0] (dup) 21 0 R /name [3 0 R] 5 [3 0 R] (line\\\nbreak) null] >>";
  if (body) pdf.obj(12, leaf + (junk ? " 7" : ""));
  else pdf.packed(12, leaf);
  pdf.packed(20, "[3 0 R /Fit]");
  pdf.packed(21, "<< /D [3 0 R /FitB] >>");
  pdf.end_section(true);
  return pdf.bytes();
}

}  // namespace

// Name trees read node by node in one pass give the names, in the tree's order, and the values'
// texts the byte reader's own walk gives, nodes of the file's body among them; a tree that pass is
// not sure of (a loop, a node not ended by its endobj) is left to that walk.
TEST(QuickEntries, NameTreesReadInOnePassAsTheByteReaderWalksThem) {
  const struct {
    bool loop, body, junk;
  } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, true, true}, {true, true, false}};
  for (const auto& [loop, body, junk] : cases) {
    SCOPED_TRACE(std::string(loop ? "loop" : "") + (body ? "body" : "") + (junk ? "junk" : ""));
    const QByteArray bytes = tree_pdf(loop, body, junk);
    QPDF q;
    q.processMemoryFile("tree", bytes.constData(), static_cast<size_t>(bytes.size()));
    auto index = pdfimpl::index_objects(q, nullptr, bytes.constData(), static_cast<size_t>(bytes.size()));
    ASSERT_TRUE(index);
    Entries walked;
    const bool read = pdfimpl::raw_name_entries(*index, "10 0 R", true, [&](std::string&& name, std::string_view value) {
      walked.emplace_back(name, std::string(value));
    });
    pdfimpl::QuickNames quick;
    const bool fast = pdfimpl::quick_name_entries(*index, "10 0 R", quick);
    EXPECT_EQ(fast, !loop && !junk);
    EXPECT_EQ(read, !loop && !junk);
    if (!fast) continue;
    Entries got;
    for (size_t k = 0; k < quick.at.size(); ++k)
      got.emplace_back(std::string(quick.name(k)), std::string(quick.value(k)));
    EXPECT_EQ(got, walked);
    const Entries want = {{"chap.1", "[3 0 R /XYZ 0 100 0]"}, {"dup", "21 0 R"}, {"linebreak", "null"},
                          {"inplace", "[3 0 R /Fit]"}, {"sec.2", "20 0 R"}, {"sec(3)", "<< /D [3 0 R /FitH 7] >>"},
                          {"dup", "[3 0 R /Fit]"}};
    EXPECT_EQ(got, want);
  }
}

namespace {

// The file pdf's bytes (ended with a table) opened by q, warnings quiet, and indexed by the byte
// reader.
std::shared_ptr<pdfimpl::ObjectIndex> indexed(PdfBytes& pdf, QPDF& q, QByteArray& bytes) {
  pdf.end_section(false);
  bytes = pdf.bytes();
  q.setSuppressWarnings(true);
  q.processMemoryFile("links", bytes.constData(), static_cast<size_t>(bytes.size()));
  return pdfimpl::index_objects(q, nullptr, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Each object of index (numbers 1 to its count) read both ways: where the one pass reads a
// dictionary object, the byte reader reads it, entry for entry. Gives how many the one pass read
// (and into full, how many the byte reader read).
int objects_agree(pdfimpl::ObjectIndex& index, const std::string& what, int* full_read = nullptr) {
  int read = 0;
  for (size_t n = 1; n < pdfimpl::object_count(index); ++n) {
    QPDFObjGen og(int(n), 0);
    pdfimpl::top_level_object(index, n, og);
    std::vector<pdfimpl::EntryText> entries, nested;
    std::string_view whole;
    const bool fast = pdfimpl::quick_object_entries(index, og, entries, "/A", &nested, &whole);
    Entries quick_read, full;
    for (const pdfimpl::EntryText& e : entries) quick_read.emplace_back(std::string(e.key), std::string(e.value));
    const bool slow = pdfimpl::raw_entries(index, og, [&](std::string_view key, std::string_view value) {
      full.emplace_back(std::string(key), std::string(value));
      return true;
    });
    if (full_read && slow) ++*full_read;
    if (!fast) continue;
    ++read;
    EXPECT_TRUE(slow) << what << " object " << n;
    EXPECT_EQ(quick_read, full) << what << " object " << n;
    // Every key and value (the action's in place too) a view of the whole text, which a reader
    // keeps in place of each of them.
    auto within = [&](std::string_view v) {
      return v.data() >= whole.data() && v.data() + v.size() <= whole.data() + whole.size();
    };
    EXPECT_FALSE(whole.empty()) << what << " object " << n;
    for (const std::vector<pdfimpl::EntryText>* views : {&entries, &nested})
      for (const pdfimpl::EntryText& e : *views)
        EXPECT_TRUE(within(e.key) && within(e.value)) << what << " object " << n << " " << e.key;
    // Where the pass says a value is plain or not, it says what raw_plain says of it.
    for (const pdfimpl::EntryText& e : entries) {
      if (e.plain >= 0) {
        EXPECT_EQ(e.plain == 1, pdfimpl::raw_plain(e.value)) << what << " object " << n << " " << e.key;
      }
    }
    // An action given in place: its entries as the byte reader reads its text (the last one's,
    // where /A is given twice).
    const std::string* action = nullptr;
    for (const auto& [key, value] : full)
      if (key == "/A" && value.compare(0, 2, "<<") == 0) action = &value;
    if (action && !whole.empty()) {
      Entries in_place, of_text;
      for (const pdfimpl::EntryText& e : nested) in_place.emplace_back(std::string(e.key), std::string(e.value));
      EXPECT_TRUE(read_entries(*action, of_text));
      EXPECT_EQ(in_place, of_text) << what << " object " << n;
    }
  }
  return read;
}

}  // namespace

// Links in the file's body (as most writers but TeX and qpdf leave them) read in one pass, each
// ended by its endobj: entry for entry what the byte reader reads, escaped and doubled keys,
// actions in place and by reference, strings and comments among them; what that reader refuses
// (no endobj, a stream's dictionary, a link the file's end cuts short) is left to it.
TEST(QuickEntries, LinksOfTheFilesBodyReadAsTheByteReaderReadsThem) {
  PdfBytes pdf;
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Annots [5 0 R 6 0 R 7 0 R 8 0 R] >>");
  pdf.obj(4, "<< /Length 99 >>\nstream\n0 0 1 1 re f\nendstream");  // its /Length wrong
  pdf.obj(5, "<< /Type /Annot /Subtype /Link /Border [0 0 0] /H /I /C [1 0 0] /Rect [71.004 631.831 84.951 643.786] "
             "/A << /S /GoTo /D (section.1.2) >> >>");
  pdf.obj(6, "<</Type/Annot/Subtype/Link/Rect[0 0 10 10]/Dest[3 0 R/XYZ 0 100 null]/P 3 0 R/Bo#72der[0 0 1[3 2]]>>");
  pdf.obj(7, "<< /Subtype /Link /Dest (a\\)b\\053) /Dest <6e616d65> % a comment\n /A 9 0 R >>");
  pdf.obj(8, "<< /Subtype /Link /A << /S /GoTo /D [3 0 R /Fit] /Next 9 0 R >> /BS << /W 0 /D [3 2] >> >>");
  pdf.obj(9, "<< /S /URI /URI (https://example.invalid/) >>");
  pdf.obj(10, "<< /Subtype /Link /Rect [0 0 1 1] >> 11");         // something after it
  pdf.obj(11, "<< /Subtype /Link /Rect [0 0 1 1] >>endobj");      // endobj twice: the first ends it
  pdf.obj(12, "<< /Subtype /Link /Rect [0 0 1 1]");               // never closed
  pdf.obj(13, "<< /Length 3 >>\nstream\nabc\nendstream");          // a stream's dictionary
  pdf.obj(14, "<< /Subtype /Link /Dest [3 0 R /Fit] >>");
  QPDF q;
  QByteArray bytes;
  auto index = indexed(pdf, q, bytes);
  ASSERT_TRUE(index);
  // All but the four the byte reader refuses, and the stream whose dictionary ends in stream.
  EXPECT_EQ(objects_agree(*index, "plain"), 10);

  // The last link cut short where its dictionary closes: no endobj before the bytes end.
  const QByteArray link = "<< /Subtype /Link /Dest [3 0 R /Fit] >>";
  const qsizetype cut = bytes.indexOf(link, bytes.indexOf("14 0 obj")) + link.size();
  auto cut_index = pdfimpl::index_objects(q, nullptr, bytes.constData(), static_cast<size_t>(cut));
  ASSERT_TRUE(cut_index);
  std::vector<pdfimpl::EntryText> entries;
  EXPECT_FALSE(pdfimpl::quick_object_entries(*cut_index, QPDFObjGen(14, 0), entries));
  EXPECT_FALSE(pdfimpl::raw_entries(*cut_index, QPDFObjGen(14, 0), [](std::string_view, std::string_view) { return true; }));
}

// Links read one after another, each alike the one before up to some byte (as a book's are up to
// their box), read as each alone: a number the one before ended where this one goes on to a
// reference, an action given first whose text is the one before's, a key read twice into the
// action (the last one's kept) or once as a dictionary and once by reference, a value that differs
// only in its last byte, the same link twice, and a link read after one of another shape.
TEST(QuickEntries, LinksAlikeUpToAByteReadAsEachAlone) {
  const char* const links[] = {
      "<< /Type /Annot /Subtype /Link /P 3 /Rect [1 2 3 4] /A << /S /GoTo /D (a) >> >>",
      "<< /Type /Annot /Subtype /Link /P 3 0 R /Rect [1 2 3 4] /A << /S /GoTo /D (a) >> >>",
      "<< /Type /Annot /Subtype /Link /P 3 0 R /Rect [1 2 3 45] /A << /S /GoTo /D (a) >> >>",
      "<< /Type /Annot /Subtype /Link /P 3 0 R /Rect [1 2 3 45] /A << /S /GoTo /D (ab) >> >>",
      "<< /Type /Annot /Subtype /Link /P 3 0 R /Rect [1 2 3 45] /A << /S /GoTo /D (ab) >> >>",
      "<< /A << /S /GoTo /D (b) >> /Rect [1 2 3 4] /Subtype /Link >>",
      "<< /A << /S /GoTo /D (b) >> /Rect [1 2 3 5] /Subtype /Link >>",
      "<< /A << /S /GoTo /D (b) >> /A << /S /URI /URI (u) >> /Rect [0 0 1 1] >>",
      "<< /A << /S /GoTo /D (b) >> /A << /S /URI /URI (u) >> /Rect [0 0 1 2] >>",
      "<< /A << /S /GoTo /D (b) >> /A 9 0 R /Rect [0 0 1 2] >>",
      "<< /A << /S /GoTo /D (b) >> /A 9 0 R /Rect [0 0 1 3] >>",
      "<< /A << /S /GoTo /D (b) >> /A /R /Rect [0 0 1 3] >>",
      "<< /A << /S /GoTo /D (b) >> /B (R) /Rect [0 0 1 3] >>",
      "<< /A << /S /GoTo /D (b) >> /B (R) /Rect [0 0 1 3] /Dest [3 0 R /Fit] >>",
      "<</Subtype/Link/Rect[0 0 1 3]/Dest[3 0 R/Fit]>>",
      "<</Subtype/Link/Rect[0 0 1 3]/Dest[3 0 R/Fit]/C[1 0 0]>>",
      "<</Subtype/Link/Rect[0 0 1 3]/Dest[3 0 R/Fit]/C[1 0 0]>>",
      "<</Subtype/Link/Rect[0 0 1 3]/Dest[3 0 R/Fit]>>",
  };
  PdfBytes pdf;
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  pdf.obj(4, "<< /Length 0 >>\nstream\n\nendstream");
  const int first = 10;
  for (int k = 0; k < int(std::size(links)); ++k) pdf.obj(first + k, links[k]);
  pdf.obj(9, "<< /S /URI /URI (https://example.invalid/) >>");
  QPDF q;
  QByteArray bytes;
  auto index = indexed(pdf, q, bytes);
  ASSERT_TRUE(index);
  // Every dictionary but the stream's read in one pass, in the order of their numbers.
  EXPECT_EQ(objects_agree(*index, "alike"), int(std::size(links)) + 4);
  // In place, the action read into nested is the last dictionary given for /A.
  std::vector<pdfimpl::EntryText> entries, nested;
  for (const auto& [obj, d] : {std::pair{first + 8, "(u)"}, {first + 9, "(b)"}, {first + 10, "(b)"}, {first + 11, "(b)"}}) {
    ASSERT_TRUE(pdfimpl::quick_object_entries(*index, QPDFObjGen(obj - 1, 0), entries, "/A", &nested));
    ASSERT_TRUE(pdfimpl::quick_object_entries(*index, QPDFObjGen(obj, 0), entries, "/A", &nested));
    std::string got;
    for (const pdfimpl::EntryText& e : nested)
      if (e.key == "/D" || e.key == "/URI") got = std::string(e.value);
    EXPECT_EQ(got, d) << obj;
  }
}

// The same of files as other writers lock them (every object in the file's body): each string
// decrypted as the pass meets it and written as the byte reader writes it, hex, literal and
// octal, every cipher, many strings of many objects; a signature's dictionary (its /Sig escaped,
// after its strings) left to the byte reader, which gives it to QPDF.
TEST(QuickEntries, LockedLinksOfTheFilesBodyReadAsTheByteReaderReadsThem) {
  const struct {
    const char* what;
    LockWriter writer;
    Lock lock;
  } cases[] = {
      {"mutool, AES-256", LockWriter::kMutool, Lock::kAes256},
      {"mutool, RC4 40-bit", LockWriter::kMutool, Lock::kRc4_40},
      {"pdftk, RC4 128-bit", LockWriter::kPdftk, Lock::kRc4_128},
      {"pdftk, AES-128", LockWriter::kPdftk, Lock::kAes128},
      {"Ghostscript, RC4 128-bit", LockWriter::kGhostscript, Lock::kRc4_128},
  };
  for (const auto& c : cases) {
    for (int shape = 0; shape < 3; ++shape) {
      const QByteArray locked = shape == 0   ? many_strings_locked_by(c.writer, c.lock)
                                : shape == 1 ? locked_by(c.writer, c.lock)
                                             : signed_locked_by(c.writer, c.lock, true);
      const std::string what = std::string(c.what) + " " + std::to_string(shape);
      pdfimpl::XrefTable xref, table;
      ASSERT_FALSE(pdfimpl::read_xref(locked.constData(), size_t(locked.size()), xref, &table)) << what;
      const auto proved = pdfimpl::prove_key(locked.constData(), size_t(locked.size()), table, "");
      ASSERT_TRUE(proved && proved->file) << what;
      auto index = pdfimpl::index_objects(table, nullptr, locked.constData(), size_t(locked.size()), false, nullptr,
                                          proved->file);
      ASSERT_TRUE(index) << what;
      const unsigned long long decrypted = pdfimpl::read_counts().strings_decrypted;
      EXPECT_GT(objects_agree(*index, what), 3) << what;
      EXPECT_GT(pdfimpl::read_counts().strings_decrypted, decrypted) << what;
    }
  }
}

namespace {

// The file of objs (numbered from 1) in the clear, or locked with its strings as stored, indexed
// by the byte reader.
std::shared_ptr<pdfimpl::ObjectIndex> indexed_as(const std::vector<std::string>& objs, bool locked, QPDF& q,
                                                 QByteArray& bytes) {
  if (!locked) {
    PdfBytes pdf;
    for (size_t k = 0; k < objs.size(); ++k) pdf.obj(int(k) + 1, objs[k]);
    return indexed(pdf, q, bytes);
  }
  bytes = locked_as_stored(objs);
  pdfimpl::XrefTable xref, table;
  if (pdfimpl::read_xref(bytes.constData(), size_t(bytes.size()), xref, &table)) return nullptr;
  const auto proved = pdfimpl::prove_key(bytes.constData(), size_t(bytes.size()), table, "");
  if (!proved || !proved->file) return nullptr;
  return pdfimpl::index_objects(table, nullptr, bytes.constData(), size_t(bytes.size()), false, nullptr, proved->file);
}

}  // namespace

// Links read one after another, each alike the one before up to some byte, read as each alone,
// in the clear and locked (each string as stored, decrypted under its own object's key, so that
// bytes alike in two links are two texts): links as pdftk and Ghostscript write them, alike up to
// each of their bytes and with a byte put in before each; a key given twice, a nested dictionary
// given twice, /A given twice, a string holding ">>" and "/", a name cut where the shared bytes
// end, a reference cut there, a comment holding a key, a dictionary naming /Sig (plainly and
// escaped), strings alike in two links, and white space that differs before the first key.
TEST(QuickEntries, LinksAlikeUpToEachByteReadAsEachAloneInTheClearAndLocked) {
  const std::vector<std::vector<std::string>> runs = {
      {"<< /A (x) /B 1 /A (y) /C 2 >>", "<< /A (x) /B 1 /A (z) /C 2 >>"},
      {"<< /A << /S /GoTo /D (a) >> /A << /S /GoTo /D (b) >> /Rect [0 0 1 1] >>",
       "<< /A << /S /GoTo /D (a) >> /A << /S /GoTo /D (c) >> /Rect [0 0 1 1] >>",
       "<< /A << /S /GoTo /D (a) >> /A << /S /GoTo /D (c) >> /Rect [0 0 1 2] >>"},
      {"<< /A << /S /GoTo /D (a) >> /A 9 0 R /Rect [0 0 1 1] >>", "<< /A << /S /GoTo /D (a) >> /A 9 0 R /Rect [0 0 1 2] >>"},
      {"<< /A 9 0 R /A << /S /GoTo /D (a) >> /F 4 >>", "<< /A 9 0 R /A << /S /GoTo /D (a) >> /F 5 >>"},
      {"<< /A << /D (a) >> /X 1 /F 4 >>", "<< /A << /D (a) >> /X 2 /F 4 >>", "<< /A << /D (b) >> /X 2 /F 4 >>"},
      {"<< /A << /S /URI /URI (a/b>> /Rect [1 1 1 1]) >> /Rect [0 0 1 1] /F 4 >>",
       "<< /A << /S /URI /URI (a/b>> /Rect [1 1 1 1]) >> /Rect [0 0 1 2] /F 4 >>",
       "<< /A << /S /URI /URI (a/b>> /Rect [1 1 1 1]) /F 4 >> >>"},
      {"<< /H /I /F 4 >>", "<< /H /Ix /F 4 >>", "<< /H /I /F 4 >>"},
      {"<< /P 3 /Rect [0 0 1 1] >>", "<< /P 3 0 R /Rect [0 0 1 1] >>", "<< /P 3 0 R/Rect [0 0 1 1] >>",
       "<< /P 3 0 RR /Rect [0 0 1 1] >>"},
      {"<< /C [1 0 0] % /Rect [9 9 9 9]\n/Rect [0 0 1 1] >>", "<< /C [1 0 0] % /Rect [9 9 9 9]\n/Rect [0 0 1 2] >>",
       "<< /C [1 0 0] % /Rect [9 9 9 9] /Rect [0 0 1 1]\n/F 4 >>"},
      {"<< /Type /Sig /X (a) /F 1 >>", "<< /Type /Sig /X (a) /F 2 >>", "<< /Type /S#69g /X (a) /F 1 >>",
       "<< /Type /S#69g /X (a) /F 2 >>"},
      {"<< /D () /X 1 /F 4 >>", "<< /D () /X 2 /F 4 >>", "<< /D <0a0b0c> /X 1 >>", "<< /D <0a0b0c> /X 2 >>"},
      {"<<  /X 1 /Y [1 2]  /Z 3>>", "<< /X 1 /Y [1 2]  /Z 3>>", "<< /X 1 /Y [1 2]  /Z 4 >>"},
  };
  // The two writers' links, each after one alike up to its last entry that differs (pdftk's
  // box, Ghostscript's action and type): as it is, with each byte in turn changed, and with a
  // space put in before each.
  const std::string pdftk =
      "<<\n/A \n<<\n/S /GoTo\n/D (sec.1/2>>)\n>>\n/Subtype /Link\n/C [1 0 0]\n/Type /Annot\n/H /I\n/P 3 0 R\n"
      "/Border [0 0 1] % /Rect [9 9 9 9]\n/Rect [72 755.5 120 767.5]\n>>";
  auto replaced = [](std::string s, const std::string& from, const std::string& to) {
    return s.replace(s.find(from), from.size(), to);
  };
  const std::string pdftk_before = replaced(pdftk, "755.5", "75.5");
  const std::string gs = "<</Type/Annot\n/Border [0 0 1]\n/H/I\n/C [0 1 1]\n/Rect [72 699.5 120 711.5]\n/A<</S/URI\n"
                         "/URI(https://example.invalid/ref/0-4)>>\n/Subtype/Link>>";
  const std::string gs_before = replaced(gs, "0-4", "12-40");
  // Each after one whose first entry it shares, so that every one is looked at.
  std::vector<std::string> links;
  for (const auto& run : runs)
    for (const std::string& link : run) links.push_back("<< /Type /Annot" + link.substr(2));
  const char changes[] = "0 /)>]\nxR<";
  for (const auto& [link, before] : {std::pair{pdftk, pdftk_before}, {gs, gs_before}}) {
    links.insert(links.end(), {before, link, link});
    for (size_t at = 0; at < link.size(); ++at) {
      std::string changed = link;
      changed[at] = changed[at] == changes[at % 10] ? 'y' : changes[at % 10];
      links.insert(links.end(), {before, changed, before, std::string(link).insert(at, 1, ' ')});
    }
  }
  const int first = 10;
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"};
  while (objs.size() < 8) objs.push_back("null");
  objs.push_back("<< /S /URI /URI (https://example.invalid/) >>");  // 9
  objs.insert(objs.end(), links.begin(), links.end());
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "in the clear");
    QPDF q;
    QByteArray bytes;
    auto index = indexed_as(objs, locked, q, bytes);
    ASSERT_TRUE(index);
    const auto before = pdfimpl::read_counts().entries_taken;
    // Every one the byte reader reads read in one pass too, many of them taken in part from the
    // one before.
    int full = 0;
    EXPECT_EQ(objects_agree(*index, locked ? "locked" : "clear", &full), full);
    EXPECT_GT(full, int(links.size()) / 2);
    EXPECT_GT(pdfimpl::read_counts().entries_taken - before, links.size());
    // The two writers' links after the one before theirs: every entry but the last taken from it
    // (pdftk's), and every one before the action (Ghostscript's); read twice, so that the one
    // before is read after a link it takes from.
    std::vector<pdfimpl::EntryText> entries, nested;
    const int pdftk_at = first + int(std::find(links.begin(), links.end(), pdftk) - links.begin());
    const int gs_at = first + int(std::find(links.begin(), links.end(), gs) - links.begin());
    for (const auto& [at, taken] : {std::pair{pdftk_at, 7ull}, {gs_at, 5ull}}) {
      for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(pdfimpl::quick_object_entries(*index, QPDFObjGen(at - 1, 0), entries, "/A", &nested));
        const auto took = pdfimpl::read_counts().entries_taken;
        ASSERT_TRUE(pdfimpl::quick_object_entries(*index, QPDFObjGen(at, 0), entries, "/A", &nested));
        if (round == 1) {
          EXPECT_EQ(pdfimpl::read_counts().entries_taken - took, taken) << at;
        }
      }
    }
  }
}
