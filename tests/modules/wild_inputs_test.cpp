// Files as other producers write them (wrong or unresolvable stream lengths, blanks after `stream`,
// a /Parent that is not the node listing the page, content streams shared by pages beside a Q too
// many, numbers too large to convert, named destinations, destinations by reference, name trees out
// of order, an /Annots array shared by pages, filled forms, untidy content, incremental updates, a
// stream referring to a page, keys given twice, a damaged `endstream`, no header or a late one, an
// attached PDF's catalog) through the writers that
// copy, draw and place pages, checked for what a printer sees: every page there, its colours where
// they belong, its words on the right page, links that lead to the right page, the form's fields,
// `qpdf --check` clean; or the plain refusal of a page no reader can read.
#include "support/module_runs.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/wild_pdfs.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <set>

namespace {

// Output pages and the input pages they show.
struct Group {
  std::vector<int> outputs;  // 1-based output pages
  std::vector<int> inputs;   // 1-based input pages drawn on them (0: a page of another file, a blank)
};

// How a job's output shows its input's pages.
enum class Lands {
  Whole,  // each page copied whole: same boxes, its /Rotate turned by `turn`
  Drawn,  // each page drawn upright as shown on a page of its own, scaled, moved, mirrored
  Sheet,  // several pages on a sheet, or a page over several sheets: only whether they show is checked
};

struct Job {
  const char* run;  // the module run's name
  Lands lands;
  std::function<std::vector<Group>(int n, int out_pages)> groups;
  int turn = 0;
  double scale = 1, offset = 0;
  bool mirror = false;
  int least = 1;  // pages the input needs for the job's settings to apply
};

std::vector<Group> one_each(const std::vector<int>& order) {
  std::vector<Group> g;
  for (size_t k = 0; k < order.size(); ++k) g.push_back({{int(k) + 1}, {order[k]}});
  return g;
}

std::vector<int> from_to(int first, int last) {
  std::vector<int> v;
  for (int p = first; first <= last ? p <= last : p >= last; p += first <= last ? 1 : -1) v.push_back(p);
  return v;
}

// The whole-page jobs: the page writer's operations, turning, combining, blank pages, text stamp.
const std::vector<Job>& whole_page_jobs() {
  static const std::vector<Job> jobs = {
      {"page reverse", Lands::Whole, [](int n, int) { return one_each(from_to(n, 1)); }},
      {.run = "rotate", .lands = Lands::Whole, .groups = [](int n, int) { return one_each(from_to(1, n)); }, .turn = 90},
      {.run = "page select",  // "2-1"
       .lands = Lands::Whole,
       .groups = [](int, int) { return one_each({2, 1}); },
       .least = 2},
      {.run = "page delete",  // "3"
       .lands = Lands::Whole,
       .groups =
           [](int n, int) {
             std::vector<int> kept = from_to(1, n);
             kept.erase(kept.begin() + 2);
             return one_each(kept);
           },
       .least = 3},
      {"combine", Lands::Whole,
       [](int n, int) {
         std::vector<int> order = from_to(1, n);
         order.push_back(0);  // the helper's page
         return one_each(order);
       }},
      {"blank_page", Lands::Whole, [](int n, int) { return one_each(from_to(1, n)); }},
      {"add_text", Lands::Whole, [](int n, int) { return one_each(from_to(1, n)); }},
  };
  return jobs;
}

// The jobs that draw pages anew: one page each, or on sheets.
const std::vector<Job>& drawing_jobs() {
  static const std::vector<Job> jobs = {
      {"resize", Lands::Drawn, [](int n, int) { return one_each(from_to(1, n)); }},
      {.run = "resize bleed",  // 9 pt all round
       .lands = Lands::Drawn,
       .groups = [](int n, int) { return one_each(from_to(1, n)); },
       .offset = 9},
      {.run = "scale",  // 50 %
       .lands = Lands::Drawn,
       .groups = [](int n, int) { return one_each(from_to(1, n)); },
       .scale = 0.5},
      {.run = "flip",  // left to right
       .lands = Lands::Drawn,
       .groups = [](int n, int) { return one_each(from_to(1, n)); },
       .mirror = true},
      {"duplicate", Lands::Drawn,
       [](int n, int) {
         std::vector<int> twice = from_to(1, n), again = from_to(1, n);
         twice.insert(twice.end(), again.begin(), again.end());
         return one_each(twice);
       }},
      // N-up: a sheet of each page, repeated over it.
      {"ups", Lands::Sheet, [](int n, int) { return one_each(from_to(1, n)); }},
      // Saddle-stitched booklet of n pages made up to a multiple of four with blanks.
      {"centre_pin", Lands::Sheet,
       [](int n, int) {
         const int m = (n + 3) / 4 * 4;
         std::vector<Group> g;
         auto page = [n](int p) { return p <= n ? p : 0; };
         for (int i = 1; i <= m / 4; ++i) {
           g.push_back({{2 * i - 1}, {page(m - 2 * i + 2), page(2 * i - 1)}});
           g.push_back({{2 * i}, {page(2 * i), page(m - 2 * i + 1)}});
         }
         return g;
       }},
      // Two pages a sheet, cut and stacked: sheet k holds pages k and k + m / 2.
      {"single_copy", Lands::Sheet,
       [](int n, int) {
         const int m = (n + 1) / 2 * 2;
         std::vector<Group> g;
         for (int k = 1; k <= m / 2; ++k) g.push_back({{k}, {k, k + m / 2 <= n ? k + m / 2 : 0}});
         return g;
       }},
      // Every page over as many tiles as the output has for it.
      {"tile", Lands::Sheet,
       [](int n, int out) {
         std::vector<Group> g;
         const int per = n > 0 && out % n == 0 ? out / n : 0;
         for (int p = 1; p <= n && per > 0; ++p) g.push_back({from_to((p - 1) * per + 1, p * per), {p}});
         return g;
       }},
      {"join", Lands::Sheet,
       [](int n, int) {
         return std::vector<Group>{{{1}, from_to(1, n)}};
       }},
      {"split", Lands::Sheet,
       [](int n, int) {
         std::vector<Group> g;
         for (int p = 1; p <= n; ++p) g.push_back({{2 * p - 1, 2 * p}, {p}});
         return g;
       }},
  };
  return jobs;
}

std::vector<Job> every_job() {
  std::vector<Job> all = whole_page_jobs();
  all.insert(all.end(), drawing_jobs().begin(), drawing_jobs().end());
  return all;
}

// The text of a page without its blanks, so that words a mirror draws letter by letter still read;
// as Qt PDF reads it where poppler would stop at a Q too many.
QString solid_text(const QString& path, int page, bool stops_poppler = false) {
  return (stops_poppler ? pdf_text_qt(path, page) : pdf_text(path, page))
      .remove(QRegularExpression(QStringLiteral("\\s")));
}

QString rgb(const QColor& c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// The destination a link leads to: an explicit one on a page of the output, given as the page's
// 1-based number; 0 when it leads nowhere in the output, with what it holds in `held`.
int link_target(QPDF& q, QPDFObjectHandle annot, std::string* held) {
  QPDFObjectHandle dest = annot.getKey("/Dest");
  if (dest.isNull()) {
    QPDFObjectHandle action = annot.getKey("/A");
    if (action.isDictionary()) dest = action.getKey("/D");
  }
  if (dest.isDictionary()) dest = dest.getKey("/D");
  *held = dest.unparse();
  if (!dest.isArray() || dest.getArrayNItems() < 1) return 0;
  QPDFObjectHandle target = dest.getArrayItem(0);
  const std::vector<QPDFObjectHandle>& pages = q.getAllPages();
  for (size_t k = 0; k < pages.size(); ++k)
    if (target.isIndirect() && target.getObjGen() == pages[k].getObjGen()) return int(k) + 1;
  return 0;
}

class WildInputs : public HelperRunsTest {
 protected:
  // Runs the job on the file; the output it wrote, or empty after a failure naming both.
  QString run(const WildPdf& w, const Job& job, const QString& tag = {}) {
    const QString where = QString::fromStdString(w.name.toStdString() + " through " + job.run) +
                          (tag.isEmpty() ? QString() : tag == "qpdf" ? ", read through QPDF" : ", read from the bytes");
    std::unique_ptr<ModuleRun> r = module_run(job.run, helper);
    if (!r) {
      ADD_FAILURE() << "no run " << job.run;
      return {};
    }
    const QString folder =
        dir.file(w.name + "-" + QString(job.run).replace(' ', '_') + (tag.isEmpty() ? QString() : "-" + tag));
    const QStringList left = run_in_folder(*r, prompts, folder, w.name + ".pdf", w.bytes);
    const QString said = prompts.messages().join(" | ").replace('\r', " / ");
    if (left.size() != 1 || !QFileInfo(left.first()).isFile()) {
      ADD_FAILURE() << where.toStdString() << ": no output written (left " << left.size()
                    << " entries); it said: " << said.toStdString();
      return {};
    }
    return left.first();
  }

  // The pages of `out` show the input's pages as the job lands them.
  void check_pages(const WildPdf& w, const Job& job, const QString& out, std::string where = {}) {
    if (where.empty()) where = w.name.toStdString() + " through " + job.run;
    QString check;
    EXPECT_TRUE(qpdf_check(out, &check)) << where << ": qpdf --check: " << check.toStdString();
    const int n = int(w.pages.size()), count = pdf_page_count(out);
    const std::vector<Group> groups = job.groups(n, count);
    int expected = 0;
    for (const Group& g : groups) expected += int(g.outputs.size());
    ASSERT_EQ(count, expected) << where << ": page count";
    for (const Group& g : groups) {
      if (job.lands == Lands::Sheet) {
        check_sheet(w, where, out, g);
        continue;
      }
      const int o = g.outputs.front(), in = g.inputs.front();
      if (in == 0) continue;
      const WildPage& p = w.pages[size_t(in - 1)];
      const std::string page = where + ", output page " + std::to_string(o) + " (input page " + std::to_string(in) +
                               ": " + p.what.toStdString() + ")";
      const PageRender r = render_pdf_page(out, o, 36);
      ASSERT_TRUE(r.ok()) << page << ": does not render";
      if (job.lands == Lands::Whole) {
        const auto media = pdf_box(out, o, "/MediaBox");
        ASSERT_TRUE(media) << page << ": no media box";
        EXPECT_NEAR(media->width(), p.w, 0.01) << page << ": media box width";
        EXPECT_NEAR(media->height(), p.h, 0.01) << page << ": media box height";
        EXPECT_EQ(((pdf_rotate(out, o).value_or(0) % 360) + 360) % 360, (p.rotate + job.turn) % 360)
            << page << ": /Rotate";
      }
      for (const WildSpot& s : p.spots) {
        QPointF at = wild_shown(p, s.x, s.y, job.turn);
        if (job.mirror) at.setX(wild_shown_size(p, job.turn).width() - at.x());
        at = at * job.scale + QPointF(job.offset, job.offset);
        const QColor c = r.at(at.x(), at.y());
        EXPECT_TRUE(color_near(c, s.colour)) << page << ": at " << at.x() << "," << at.y() << " shows "
                                             << rgb(c).toStdString() << ", not " << rgb(s.colour).toStdString();
      }
      const QString text = solid_text(out, o, p.stops_poppler);
      for (const QString& word : p.words)
        EXPECT_TRUE(text.contains(word)) << page << ": \"" << word.toStdString() << "\" missing from \""
                                         << text.toStdString() << "\"";
      for (const QString& word : p.never)
        EXPECT_FALSE(text.contains(word))
            << page << ": shows \"" << word.toStdString() << "\", which its input page does not";
    }
  }

  // Every colour of the group's input pages shows on its sheets, and every word as often as they hold it.
  void check_sheet(const WildPdf& w, const std::string& where, const QString& out, const Group& g) {
    std::vector<PageRender> renders;
    QString text;
    std::string sheets;
    bool stops_poppler = false;
    for (int in : g.inputs) stops_poppler = stops_poppler || (in > 0 && w.pages[size_t(in - 1)].stops_poppler);
    for (int o : g.outputs) {
      renders.push_back(render_pdf_page(out, o, 36));
      EXPECT_TRUE(renders.back().ok()) << where << ": output page " << o << " does not render";
      text += solid_text(out, o, stops_poppler);
      sheets += (sheets.empty() ? "" : ",") + std::to_string(o);
    }
    std::map<QString, int> wanted;
    for (int in : g.inputs) {
      if (in == 0) continue;
      const WildPage& p = w.pages[size_t(in - 1)];
      const std::string page =
          where + ", output page " + sheets + " (input page " + std::to_string(in) + ": " + p.what.toStdString() + ")";
      for (const WildSpot& s : p.spots) {
        bool shown = false;
        for (const PageRender& r : renders) shown = shown || render_contains(r, s.colour);
        EXPECT_TRUE(shown) << page << ": no " << rgb(s.colour).toStdString() << " anywhere";
      }
      for (const QString& word : p.words) ++wanted[word];
      for (const QString& word : p.never)
        EXPECT_FALSE(text.contains(word))
            << page << ": shows \"" << word.toStdString() << "\", which its input page does not";
    }
    for (const auto& [word, times] : wanted)
      EXPECT_GE(text.count(word), times) << where << ", output page " << sheets << ": \"" << word.toStdString()
                                         << "\" shown " << text.count(word) << " times, not " << times << " (\""
                                         << text.toStdString() << "\")";
  }

  void check_every_job(const std::vector<WildPdf>& files, const std::vector<Job>& jobs) {
    for (const WildPdf& w : files)
      for (const Job& job : jobs) {
        if (int(w.pages.size()) < job.least) continue;
        const QString out = run(w, job);
        if (!out.isEmpty()) check_pages(w, job, out);
      }
  }

  // The job's output of the file, links and annotations: each link leads to the output's copy of its
  // target page, or is gone when that page is left out; each page shows its text notes with /P the
  // page itself; no annotation or /Annots array is shared between two output pages.
  void check_links(const WildPdf& w, const Job& job, const QString& out, const std::string& where) {
    const int n = int(w.pages.size());
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(QFile::encodeName(out).constData());
    const std::vector<QPDFObjectHandle> pages = q.getAllPages();
    const std::vector<Group> groups = job.groups(n, int(pages.size()));
    if (groups.size() != pages.size()) return;  // check_pages said so
    auto output_of = [&](int in) {
      for (const Group& g : groups)
        if (g.inputs.front() == in) return g.outputs.front();
      return 0;
    };
    std::map<QPDFObjGen, int> annot_on, array_on;  // the output page an indirect object was met on
    for (const Group& g : groups) {
      const int o = g.outputs.front(), in = g.inputs.front();
      const std::string on = where + ", output page " + std::to_string(o);
      QPDFObjectHandle page = pages[size_t(o - 1)];
      QPDFObjectHandle list = page.getKey("/Annots");
      if (list.isIndirect() && !array_on.emplace(list.getObjGen(), o).second)
        ADD_FAILURE() << on << ": its /Annots array " << list.getObjGen().unparse() << " is also that of output page "
                      << array_on[list.getObjGen()];
      int notes = 0;
      std::map<double, QPDFObjectHandle> found;
      for (QPDFObjectHandle a : list.isArray() ? list.getArrayAsVector() : std::vector<QPDFObjectHandle>()) {
        if (!a.isDictionary()) continue;
        if (a.isIndirect() && !annot_on.emplace(a.getObjGen(), o).second)
          ADD_FAILURE() << on << ": annotation " << a.getObjGen().unparse() << " " << a.getKey("/Subtype").unparse()
                        << " is also on output page " << annot_on[a.getObjGen()];
        if (a.hasKey("/P") && a.getKey("/P").getObjGen() != page.getObjGen())
          ADD_FAILURE() << on << ": a " << a.getKey("/Subtype").unparse() << " annotation's /P is "
                        << a.getKey("/P").unparse() << ", not the page";
        if (a.getKey("/Subtype").isNameAndEquals("/Text")) ++notes;
        if (a.getKey("/Subtype").isNameAndEquals("/Link") && a.getKey("/Rect").isRectangle())
          found[a.getKey("/Rect").getArrayAsRectangle().llx] = a;
      }
      if (in == 0) continue;
      EXPECT_EQ(notes, w.pages[size_t(in - 1)].notes) << on << ": text notes (input page " << in << ")";
      for (const WildLink& l : w.links) {
        if (l.page != in) continue;
        const std::string link = on + ": link at " + std::to_string(int(l.left)) + " (" + l.how.toStdString() +
                                 (l.target > 0 ? ") to input page " + std::to_string(l.target) : ") to no page");
        const auto it = found.find(l.left);
        const int expected = l.target > 0 ? output_of(l.target) : 0;
        std::string held;
        if (expected == 0) {
          if (it != found.end())
            ADD_FAILURE() << link << ": it leads nowhere in the output, yet stays, leading to "
                          << (link_target(q, it->second, &held), held);
          continue;
        }
        if (it == found.end()) {
          ADD_FAILURE() << link << ": gone";
          continue;
        }
        EXPECT_EQ(link_target(q, it->second, &held), expected)
            << link << ": leads to " << held << ", not output page " << expected;
      }
    }
  }

  // Every whole-page job on each file, read from the bytes and through QPDF: pages and links.
  void check_links_both_ways(const std::vector<WildPdf>& files) {
    for (const char* reading : {"bytes", "qpdf"})
      for (const WildPdf& w : files)
        for (const Job& job : whole_page_jobs()) {
          if (int(w.pages.size()) < job.least) continue;
          ReaderSwitch reader(QByteArray(reading) == "qpdf" ? QByteArray("qpdf") : QByteArray());
          const std::string where = w.name.toStdString() + " through " + job.run +
                                    (QByteArray(reading) == "qpdf" ? ", read through QPDF" : ", read from the bytes");
          const QString out = run(w, job, reading);
          if (out.isEmpty()) continue;
          check_pages(w, job, out, where);
          check_links(w, job, out, where);
        }
  }

  // check_every_job from the bytes, then through QPDF.
  void check_both_readings(const std::vector<WildPdf>& files, const std::vector<Job>& jobs) {
    for (bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      SCOPED_TRACE(through_qpdf ? "read through QPDF" : "read from the bytes");
      check_every_job(files, jobs);
    }
  }
};

TEST_F(WildInputs, WrongStreamLengthsAreReadAsViewersReadThem) {
  check_every_job({wild_wrong_length(), wild_length_in_object_stream()}, every_job());
}

TEST_F(WildInputs, BlanksAfterStreamKeepEveryByteOfTheData) {
  check_every_job({wild_blanks_after_stream()}, every_job());
}

TEST_F(WildInputs, InheritedEntriesFollowTheKidsThePageIsListedIn) {
  check_every_job({wild_parent_elsewhere()}, every_job());
}

TEST_F(WildInputs, StreamSharedByPagesIsDrawnOnEveryOne) { check_every_job({wild_shared_contents()}, every_job()); }

TEST_F(WildInputs, UntidyAndUpdatedFilesShowAsAViewerShowsThem) {
  check_every_job({wild_untidy(), wild_incremental()}, every_job());
}

// A page QPDF cannot read whole (a number it cannot convert) is refused by every job with the
// plain reason, never replaced by a default page.
TEST_F(WildInputs, PageWithANumberTooLargeIsRefusedByEveryJob) {
  for (const WildPdf& w : {wild_huge_number(false), wild_huge_number(true)})
    for (const Job& job : every_job()) {
      const std::string where = w.name.toStdString() + " through " + job.run;
      std::unique_ptr<ModuleRun> r = module_run(job.run, helper);
      ASSERT_TRUE(r);
      const QString folder = dir.file(w.name + "-" + QString(job.run).replace(' ', '_'));
      const QStringList left = run_in_folder(*r, prompts, folder, w.name + ".pdf", w.bytes);
      bool reason = false;
      for (const QString& m : prompts.messages())
        for (const QString& line : m.split(QRegularExpression(QStringLiteral("[\r\n]"))))
          reason = reason || line == w.refusal || line.endsWith(": " + w.refusal);
      EXPECT_TRUE(reason) << where << ": not refused with \"" << w.refusal.toStdString()
                          << "\"; it said: " << prompts.messages().join(" | ").replace('\r', " / ").toStdString();
      for (const QString& entry : left) {
        QStringList sizes;
        for (int k = 1; k <= pdf_page_count(entry); ++k) {
          const auto box = pdf_box(entry, k, "/MediaBox");
          sizes << (box ? QString("%1 x %2").arg(box->width()).arg(box->height()) : QString("no box"));
        }
        ADD_FAILURE() << where << ": wrote " << QFileInfo(entry).fileName().toStdString() << ", its pages "
                      << sizes.join(", ").toStdString();
      }
    }
}

// Items of a page's /Contents array that are no streams (a number, a real, true, a name, a direct
// dictionary, an array) between its streams, beside a null and a missing object: left out, so that
// every page prints its streams in every job (poppler draws a page blank whose array holds them),
// plain and encrypted, in both readings.
TEST_F(WildInputs, ContentArrayItemsThatAreNoStreamsAreLeftOut) {
  const WildPdf w = wild_stray_contents();
  check_both_readings({w, wild_encrypted(w, true)}, every_job());
}

// Media boxes whose numbers are given by reference, on the page or inherited, plain and encrypted:
// every page is as large as its numbers say, never US Letter, in every job and both readings; a
// whole box by reference and a trim box of indirect numbers beside them.
TEST_F(WildInputs, BoxesOfIndirectNumbersAreReadAsTheirNumbers) {
  const WildPdf w = wild_indirect_boxes();
  const WildPdf locked = wild_encrypted(w);
  check_both_readings({w, locked}, every_job());
  for (const WildPdf& f : {w, locked})
    for (const char* reading : {"bytes", "qpdf"}) {
      ReaderSwitch reader(QByteArray(reading) == "qpdf" ? QByteArray("qpdf") : QByteArray());
      const QString out = run(f, whole_page_jobs().front(), reading);  // page reverse: input page 2 is output page 3
      if (out.isEmpty()) continue;
      const auto trim = pdf_box(out, 3, "/TrimBox", false);
      ASSERT_TRUE(trim) << f.name.toStdString() << ", " << reading;
      EXPECT_NEAR(trim->llx, 10.5, 0.01);
      EXPECT_NEAR(trim->lly, 10.5, 0.01);
      EXPECT_NEAR(trim->urx, 280, 0.01);
      EXPECT_NEAR(trim->ury, 350, 0.01);
    }
}

// A table whose entries give generations the objects at their offsets are not written under (qpdf
// itself refuses it), two whole files one after the other, a cross-reference stream narrower than
// its /W: read by the objects they hold, as viewers rebuild them; beside them an update that writes
// a number again under generation 1, which reads as it stands.
TEST_F(WildInputs, TablesWhoseGenerationsLieAreReadByTheObjectsTheFileHolds) {
  check_both_readings({wild_lying_generations(), wild_reused_generations(), wild_concatenated(),
                       wild_narrow_xref_stream()},
                      every_job());
}

// An object the table gives as free is a null, though bytes after the file's end hold one of that
// number (MuPDF and Ghostscript print the page without it; poppler rebuilds the table and draws it):
// the page prints what its other stream draws in every job and both readings, as does one naming a
// free object nothing holds; an update cut before its table leaves the file as it stood.
TEST_F(WildInputs, AnObjectTheTableGivesAsFreeIsANullWhateverFollowsTheFilesEnd) {
  check_both_readings({wild_free_after_end(), wild_cut_update()}, every_job());
}

// AES-128 and AES-256 files whose pages' content is in the clear under the stream's own crypt
// filter, its parameters naming none (the format's default is /Identity), naming /Identity
// without their /Type, typed without a name; beside them ciphertext under the file's named
// filter: every page prints its words and colours in every job and both readings.
TEST_F(WildInputs, AStreamsOwnCryptFilterNamingNoneReadsItsDataInTheClear) {
  check_both_readings({wild_default_crypt_filter(false), wild_default_crypt_filter(true)}, every_job());
}

// Links with named and explicit destinations, on indirect and direct /Annots arrays, lead to the
// page they led to, now in the output; a link to a page left out is gone.
TEST_F(WildInputs, LinksLeadToTheirPagesInTheOutputOrAreDropped) {
  check_links_both_ways({wild_named_links(true), wild_named_links(false)});
}

// A destination or action given by reference is followed as viewers follow it, to an explicit
// destination or a name, whatever the number of references on the way.
TEST_F(WildInputs, DestinationsGivenByReferenceLeadWhereViewersLead) {
  check_links_both_ways({wild_links_by_reference()});
}

// Name trees as producers write them: keys out of order, /Limits that leave keys out, a key given
// twice (the first in the tree's order counts), keys that are no strings (passed over, never a
// reason to refuse the file), a long tree with its leaves shuffled; and the long one encrypted, so
// that only QPDF can read it. Viewers look a name up in every leaf when the /Limits mislead.
TEST_F(WildInputs, NameTreesAsProducersWriteThemResolveEveryName) {
  const WildPdf large = wild_name_tree_large();
  check_links_both_ways({wild_name_tree_unsorted(), wild_name_tree_odd_keys(), large, wild_encrypted(large)});
}

// A header stream several pages draw, one of them with a stream after it that closes a state it
// never opened (a viewer passes over that Q); a stream that starts with such a Q, a page's whole
// content and part of others'. Every page keeps the header through every job, in both readings.
TEST_F(WildInputs, StreamSharedWithAQTooManyIsDrawnOnEveryPage) {
  check_both_readings({wild_shared_stray_q(), wild_shared_closing_stream()}, every_job());
}

// A /Length no reader can resolve (the stream itself, a loop, an array, a name): viewers take the
// data up to `endstream` and draw it; so must every job, not copy the page blank.
TEST_F(WildInputs, ContentWhoseLengthCannotBeResolvedIsDrawn) {
  check_both_readings({wild_unresolved_length()}, every_job());
}

// A wrong /Length beside the word `endstream` in the data (a string the page shows, on one page
// followed by `endobj`): viewers read on to the `endstream` that ends the object, not to the
// words, and so does every job in both readings; reversed, each page shows the text poppler shows
// of the input's page.
TEST_F(WildInputs, WordEndstreamWithinDataOfAWrongLengthIsReadToTheObjectsEnd) {
  const WildPdf w = wild_endstream_in_data();
  check_both_readings({w}, every_job());
  const QString in = dir.file("endstream_input.pdf");
  QFile f(in);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(w.bytes) == w.bytes.size());
  f.close();
  // The page's text without what poppler says of the file's syntax.
  auto text = [](const QString& path, int page) {
    QStringList lines = pdf_text(path, page).split('\n');
    lines.removeIf([](const QString& l) { return l.contains(QRegularExpression("^(Syntax|Internal) (Error|Warning)")); });
    return lines.join('\n').toStdString();
  };
  const int n = int(w.pages.size());
  for (const char* reading : {"bytes", "qpdf"}) {
    ReaderSwitch reader(QByteArray(reading) == "qpdf" ? QByteArray("qpdf") : QByteArray());
    const QString out = run(w, whole_page_jobs().front(), reading);  // page reverse
    if (out.isEmpty()) continue;
    for (int o = 1; o <= n; ++o) {
      const std::string shown = text(in, n + 1 - o);
      ASSERT_NE(shown.find(w.pages[size_t(n - o)].words.front().toStdString()), std::string::npos)
          << "poppler shows " << shown;
      EXPECT_EQ(text(out, o), shown) << reading << ", output page " << o;
    }
  }
}

// A right /Length before a damaged `endstream` keyword: viewers end the data at /Length, and so does
// every job in both readings, never drawing the next page's content over the page.
TEST_F(WildInputs, DamagedEndstreamEndsTheDataAtTheirLength) {
  check_both_readings({wild_damaged_endstream()}, every_job());
}

// No header, the catalog at byte 0; a header after a mail message; an attached PDF's catalog in a
// file whose trailer is cut: every job shows the pages viewers show, in both readings.
TEST_F(WildInputs, FilesWithoutAHeaderOrWithOneLateShowTheirOwnPages) {
  check_both_readings({wild_headless(false), wild_headless(true), wild_late_header(), wild_embedded_catalog()},
                      every_job());
}

// A content stream whose dictionary refers to another page: in a copy of the pages that reference
// leads to the copy of that page, and no page is written a second time outside the page tree.
TEST_F(WildInputs, StreamReferringToAPageLeadsToItsCopy) {
  const WildPdf w = wild_page_ref_in_stream();
  for (bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    SCOPED_TRACE(through_qpdf ? "read through QPDF" : "read from the bytes");
    for (const Job& job : every_job()) {
      const QString out = run(w, job);
      if (out.isEmpty()) continue;
      check_pages(w, job, out);
      if (job.lands != Lands::Whole) continue;
      const std::string where = w.name.toStdString() + " through " + job.run;
      EXPECT_EQ(pdf_pages_outside_tree(out).join(", ").toStdString(), "")
          << where << ": objects of /Type /Page outside the page tree";
      QPDF q;
      q.setSuppressWarnings(true);
      q.processFile(QFile::encodeName(out).constData());
      std::vector<QPDFObjectHandle> pages = q.getAllPages();
      const std::vector<Group> groups = job.groups(int(w.pages.size()), int(pages.size()));
      if (groups.size() != pages.size()) continue;  // check_pages said so
      int first = 0;
      for (const Group& g : groups)
        if (g.inputs.front() == 1) first = g.outputs.front();
      int refs = 0;
      for (QPDFObjectHandle o : q.getAllObjects()) {
        if (!o.isStream() || !o.getDict().hasKey("/PageRef")) continue;
        ++refs;
        QPDFObjectHandle to = o.getDict().getKey("/PageRef");
        if (first == 0) continue;  // the page is left out: where it leads is no page of the output
        EXPECT_TRUE(to.isIndirect() && to.getObjGen() == pages[size_t(first - 1)].getObjGen())
            << where << ": /PageRef of object " << o.getObjectID() << " leads to " << to.unparse() << " ("
            << (to.isDictionary() ? "a dictionary of /Type " + to.getKey("/Type").unparse() : to.getTypeName())
            << "), not output page " << first << " (" << pages[size_t(first - 1)].unparse() << ")";
      }
      EXPECT_GE(refs, 1) << where << ": the content stream with /PageRef is not in the output";
    }
  }
}

// Keys some producers write twice in a dictionary: a page's /MediaBox, a resource dictionary's
// /Font, a link's /Dest, a stream's /Length and /Filter. A viewer (and QPDF) takes the last one;
// so do the outputs, which repeat no key (`qpdf --check` clean), in both readings.
TEST_F(WildInputs, KeysGivenTwiceCountByTheirLastOccurrence) {
  const WildPdf w = wild_repeated_keys();
  std::vector<Job> jobs = whole_page_jobs();
  for (const Job& job : drawing_jobs())
    if (std::string(job.run) == "resize" || std::string(job.run) == "ups") jobs.push_back(job);
  for (bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    SCOPED_TRACE(through_qpdf ? "read through QPDF" : "read from the bytes");
    for (const Job& job : jobs) {
      if (int(w.pages.size()) < job.least) continue;
      const QString out = run(w, job);
      if (out.isEmpty()) continue;
      check_pages(w, job, out);
      if (job.lands == Lands::Whole) check_links(w, job, out, w.name.toStdString() + " through " + job.run);
    }
  }
}

// Two pages that refer to one /Annots array show its annotations each: in the output each page has
// its own, the link leading to the target's copy and the note's /P its own page.
TEST_F(WildInputs, AnnotsArraySharedByTwoPagesGivesEachPageItsOwn) { check_links_both_ways({wild_shared_annots()}); }

// A widget's /Rect ending at 1e19, a whole number beyond 64 bits or written with a point, is read as
// viewers read it (a large real): the file goes through every whole-page job in both readings, each
// field kept on its page with its value and that edge, the output clean.
TEST_F(WildInputs, WidgetRectBeyondAnyIntegerIsReadAsARealNumber) {
  const WildPdf w = wild_huge_rect();
  for (const char* reading : {"bytes", "qpdf"})
    for (const Job& job : whole_page_jobs()) {
      ReaderSwitch reader(QByteArray(reading) == "qpdf" ? QByteArray("qpdf") : QByteArray());
      const std::string where = w.name.toStdString() + " through " + job.run + ", read from " + reading;
      const QString out = run(w, job, reading);
      if (out.isEmpty()) continue;
      check_pages(w, job, out, where);
      QPDF q;
      q.setSuppressWarnings(true);
      q.processFile(QFile::encodeName(out).constData());
      EXPECT_FALSE(q.anyWarnings()) << where << ": QPDF warns reading the output";
      const std::vector<QPDFObjectHandle> pages = q.getAllPages();
      const std::vector<Group> groups = job.groups(int(w.pages.size()), int(pages.size()));
      if (groups.size() != pages.size()) continue;  // check_pages said so
      for (const Group& g : groups)
        for (const WildField& f : w.fields) {
          if (f.page != g.inputs.front()) continue;
          const std::string field = where + ", output page " + std::to_string(g.outputs.front()) + ": field " +
                                    f.name.toStdString();
          const std::vector<QPDFAnnotationObjectHelper> widgets =
              QPDFPageObjectHelper(pages[size_t(g.outputs.front() - 1)]).getAnnotations("/Widget");
          ASSERT_EQ(widgets.size(), 1u) << field;
          QPDFObjectHandle widget = widgets.front().getObjectHandle();
          EXPECT_EQ(widget.getKey("/T").unparse(), "(" + f.name.toStdString() + ")") << field;
          EXPECT_EQ(widget.getKey("/V").unparse(), f.value.toStdString()) << field;
          QPDFObjectHandle rect = widget.getKey("/Rect");
          ASSERT_TRUE(rect.isArray() && rect.getArrayNItems() == 4) << field << ": /Rect " << rect.unparse();
          EXPECT_TRUE(rect.getArrayItem(2).isReal() && rect.getArrayItem(2).getNumericValue() == 1e19)
              << field << ": /Rect " << rect.unparse();
        }
    }
}

// A filled form copied page by page keeps its document-wide part: the fields of the copied widgets
// in the catalog's /AcroForm, with /DR and /DA, and every value drawn, so that any viewer prints it.
TEST_F(WildInputs, FilledFormKeepsItsFieldsInEveryWholePageJob) {
  const WildPdf w = wild_filled_form();
  for (const Job& job : whole_page_jobs()) {
    const std::string where = w.name.toStdString() + " through " + job.run;
    const QString out = run(w, job);
    if (out.isEmpty()) continue;
    check_pages(w, job, out);
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(QFile::encodeName(out).constData());
    const std::vector<Group> groups = job.groups(int(w.pages.size()), int(q.getAllPages().size()));
    if (groups.size() != q.getAllPages().size()) continue;  // check_pages said so
    QPDFObjectHandle form = q.getRoot().getKey("/AcroForm");
    if (!form.isDictionary()) {
      ADD_FAILURE() << where << ": the output has no /AcroForm";
      continue;
    }
    // The form as it came: viewers still asked to draw the values the input leaves to them, and
    // no widget given an appearance its input did not have (the text fields have none, the check
    // box its two states).
    EXPECT_TRUE(form.getKey("/NeedAppearances").isBool() && form.getKey("/NeedAppearances").getBoolValue())
        << where << ": /NeedAppearances is " << form.getKey("/NeedAppearances").unparse();
    for (QPDFObjectHandle pg : q.getAllPages())
      for (QPDFAnnotationObjectHelper a : QPDFPageObjectHelper(pg).getAnnotations("/Widget")) {
        const bool button = a.getObjectHandle().getKey("/FT").isNameAndEquals("/Btn");
        EXPECT_EQ(a.getAppearanceDictionary().isDictionary(), button)
            << where << ": a widget's appearance is " << a.getAppearanceDictionary().unparseResolved();
      }
    EXPECT_TRUE(form.getKey("/DA").isString()) << where << ": /DA is " << form.getKey("/DA").unparse();
    EXPECT_TRUE(form.getKey("/DR").isDictionary() && form.getKey("/DR").getKey("/Font").isDictionary() &&
                form.getKey("/DR").getKey("/Font").hasKey("/Helv") &&
                form.getKey("/DR").getKey("/Font").hasKey("/ZaDb"))
        << where << ": /DR is " << form.getKey("/DR").unparseResolved();
    // The fields /Fields reaches, down through /Kids.
    std::set<QPDFObjGen> listed;
    std::vector<QPDFObjectHandle> todo;
    if (form.getKey("/Fields").isArray()) todo = form.getKey("/Fields").getArrayAsVector();
    while (!todo.empty() && listed.size() < 1000) {
      QPDFObjectHandle f = todo.back();
      todo.pop_back();
      if (!f.isDictionary() || !listed.insert(f.getObjGen()).second) continue;
      if (f.getKey("/Kids").isArray())
        for (const QPDFObjectHandle& k : f.getKey("/Kids").getArrayAsVector()) todo.push_back(k);
    }
    std::set<QPDFObjGen> widgets;
    for (const Group& g : groups) {
      const int o = g.outputs.front(), in = g.inputs.front();
      for (QPDFAnnotationObjectHelper a :
           QPDFPageObjectHelper(q.getAllPages()[size_t(o - 1)]).getAnnotations("/Widget")) {
        QPDFObjectHandle widget = a.getObjectHandle();
        widgets.insert(widget.getObjGen());
        EXPECT_TRUE(listed.count(widget.getObjGen()))
            << where << ", output page " << o << ": a widget /AcroForm /Fields does not reach";
      }
      for (const WildField& f : w.fields) {
        if (f.page != in) continue;
        const std::string field = where + ", output page " + std::to_string(o) + ": field " + f.name.toStdString();
        std::vector<QPDFAnnotationObjectHelper> on_page =
            QPDFPageObjectHelper(q.getAllPages()[size_t(o - 1)]).getAnnotations("/Widget");
        if (on_page.size() != 1) {
          ADD_FAILURE() << field << ": " << on_page.size() << " widgets on the page, not 1";
          continue;
        }
        // The name and value, inherited from the parent field where the widget has none.
        QPDFObjectHandle node = on_page.front().getObjectHandle(), value = QPDFObjectHandle::newNull();
        std::string name;
        for (int depth = 0; node.isDictionary() && depth < 10; ++depth, node = node.getKey("/Parent")) {
          if (node.getKey("/T").isString()) name = node.getKey("/T").getUTF8Value() + (name.empty() ? "" : "." + name);
          if (value.isNull() && node.hasKey("/V")) value = node.getKey("/V");
        }
        EXPECT_EQ(name, f.name.toStdString()) << field;
        EXPECT_EQ(value.unparse(), f.value.toStdString()) << field;
        // A viewer draws the value of a text field that has no appearance.
        if (f.value.startsWith('(')) {
          EXPECT_TRUE(solid_text(out, o).contains(f.value.mid(1, f.value.size() - 2)))
              << field << ": its value is not shown: \"" << solid_text(out, o).toStdString() << "\"";
        }
      }
    }
    for (const QPDFObjGen& f : listed) {
      QPDFObjectHandle field = q.getObjectByObjGen(f);
      if (field.getKey("/Subtype").isNameAndEquals("/Widget")) {
        EXPECT_TRUE(widgets.count(f)) << where << ": /AcroForm lists a widget of a page left out";
      }
    }
  }
}

}  // namespace
