// What a page's own content leaves open, read as a viewer reads it: a lean pass over the decoded
// bytes that knows comments, strings, dictionaries and inline image data, so that a "q" inside a
// string or an image is not counted. QPDF's tokenizer would do the same at many times the cost, and
// stamping every page of a long document reads every page's content.
#include "shared/pdf/pdflib_impl.h"

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstring>
#include <unordered_map>

namespace pdfimpl {
namespace {

// Past a literal string (p just after its opening parenthesis): balanced parentheses, escapes.
const char* past_string(const char* p, const char* end) {
  int depth = 1;
  while (p < end) {
    const char ch = *p++;
    if (ch == '\\') {
      if (p < end) ++p;
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')' && --depth == 0) {
      break;
    }
  }
  return p;
}

// Past an inline image's data (p just after its ID operator): the data starts after one white
// space and ends at an EI that stands alone between white space and white space (or the end), as
// viewers find it.
const char* past_image_data(const char* p, const char* end) {
  if (p < end && is_space(*p)) ++p;
  for (const char* at = p; end - at >= 2;) {
    const char* e = static_cast<const char*>(std::memchr(at, 'E', static_cast<size_t>(end - at - 1)));
    if (!e) break;
    if (e[1] == 'I' && (e == p || is_space(e[-1])) && (e + 2 == end || !is_regular(e[2]))) return e + 2;
    at = e + 1;
  }
  return end;
}

}  // namespace

void scan_content(std::string_view data, ContentBalance& b) {
  const char* p = data.data();
  const char* const end = p + data.size();
  bool image_dict = false;  // between BI and ID
  while (p < end) {
    const char ch = *p;
    const int cls = char_class(ch);
    if (cls == 1) {
      ++p;
      continue;
    }
    if (cls == 2) {
      switch (ch) {
        case '%':
          while (p < end && *p != '\n' && *p != '\r') ++p;
          break;
        case '(':
          p = past_string(p + 1, end);
          break;
        case '<':
          if (end - p >= 2 && p[1] == '<') {
            p += 2;
          } else {
            const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
            p = close ? close + 1 : end;
          }
          break;
        case '/':
          ++p;
          while (p < end && is_regular(*p)) ++p;
          break;
        default:
          ++p;  // brackets, braces, the second '>' of a dictionary's end
          break;
      }
      continue;
    }
    const char* start = p;
    while (p < end && is_regular(*p)) ++p;
    const size_t n = static_cast<size_t>(p - start);
    if (n == 1) {
      if (*start == 'q') {
        ++b.depth;
      } else if (*start == 'Q') {
        --b.depth;
        if (b.depth < b.lowest) b.lowest = b.depth;
      }
    } else if (n == 2) {
      if (start[0] == 'B' && start[1] == 'T') b.in_text = b.text_seen = true;
      else if (start[0] == 'E' && start[1] == 'T') b.in_text = false, b.text_seen = true;
      else if (start[0] == 'B' && start[1] == 'I') image_dict = true;
      else if (start[0] == 'I' && start[1] == 'D' && image_dict) {
        image_dict = false;
        p = past_image_data(p, end);
      }
    }
  }
}

}  // namespace pdfimpl

namespace {

// Beyond this many states left open the page's content is drawn through a form rather than closed
// by as many Q.
constexpr int kMostClosed = 64;

}  // namespace

// The streams a page's /Contents draws, those already in the output file among them (they hold
// nothing more here: read as drawing nothing, as a viewer reads an empty stream).
std::vector<QPDFObjectHandle> PdfLib::Impl::content_streams(QPDFObjectHandle contents) const {
  std::vector<QPDFObjectHandle> v;
  auto drawn = [&](QPDFObjectHandle item) { return item.isStream() || in_file(item); };
  if (drawn(contents)) {
    v.push_back(contents);
  } else if (contents.isArray()) {
    for (QPDFObjectHandle item : contents.aitems())
      if (drawn(item)) v.push_back(item);
  }
  return v;
}

bool PdfLib::Impl::contents_written_now(ImportFile& f, const std::vector<QPDFObjGen>& ogs,
                                        std::vector<QPDFObjectHandle>& handles) {
  // An output in memory keeps what its pages draw readable (their colours are judged from it).
  if (out_path.isEmpty() || !early_writer() || !f.index || ogs.size() > 4096) return false;
  static const std::string_view keys[] = {"/Filter", "/DecodeParms"};
  std::vector<pdfimpl::ContentBalance> each;
  pdfimpl::ContentBalance page;
  for (QPDFObjGen og : ogs) {
    StreamBytes bytes;
    std::string v[2];
    if (!stream_bytes(f, og, bytes) || bytes.from_qpdf() || !pdfimpl::raw_values(*f.index, og, keys, v, 2)) return false;
    QPDFObjectHandle filter = QPDFObjectHandle::newNull(), parms = QPDFObjectHandle::newNull();
    try {
      // Filters given by reference (rare) are left to the copy QPDF reads.
      if (!v[0].empty()) filter = QPDFObjectHandle::parse(v[0]);
      if (!v[1].empty()) parms = QPDFObjectHandle::parse(v[1]);
    } catch (const std::exception&) {
      return false;
    }
    if (filter.isIndirect() || parms.isIndirect() || v[0].find(" R") != std::string::npos ||
        v[1].find(" R") != std::string::npos)
      return false;
    if (!decoder.isInitialized()) decoder = out->newStream();
    decoded.clear();
    bool known = false;
    try {
      std::string held;
      const char* data = nullptr;
      size_t size = 0;
      if (!read_bytes(bytes, held, data, size)) return false;
      decoder.replaceStreamData(std::string(data, size), filter, parms);
      if (bytes.index) pdfimpl::done_with(*bytes.index, data, size);
      Pl_String sink("page content", nullptr, decoded);
      bool filtered = false;
      known = decoder.pipeStreamData(&sink, &filtered, 0, qpdf_dl_generalized, true) && (filtered || filter.isNull());
    } catch (const std::exception&) {
      known = false;
    }
    decoder.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    if (!known) return false;
    pdfimpl::ContentBalance b;
    pdfimpl::scan_content(decoded, b);
    page.then(b);
    each.push_back(b);
  }
  if (decoded.capacity() > (1u << 20)) std::string().swap(decoded);
  // Drawn over through a form of its content: that reads the streams.
  if (page.lowest < 0 || page.in_text || page.depth > kMostClosed) return false;
  for (size_t i = 0; i < ogs.size(); ++i) {
    const int n = write_input_now(f, ogs[i]);
    if (n == 0) {
      handles.clear();
      return false;
    }
    const pdfimpl::ContentBalance& b = each[i];
    if (b.depth != 0 || b.lowest != 0 || b.in_text) open_written[n] = b;
    handles.push_back(stand_for_written(n));
  }
  return true;
}

// What is drawn over an edited page must start from the page's own initial graphics state, whatever
// the page's content leaves open. Content that closes what it opens (most) is saved and restored
// around, as always; content that leaves states open is closed by as many Q more; content that
// closes states it never opened (a viewer passes over such a Q), or ends inside a text object,
// becomes a form that the page draws, which a viewer reads on its own. The page's content bytes stay
// as they are in every case.
void PdfLib::Impl::append_to_edited_page() {
  full_page(page);
  QPDFObjectHandle contents = page.getKey("/Contents");
  std::vector<QPDFObjectHandle> streams = content_streams(contents);
  std::vector<QPDFObjGen> key;
  for (QPDFObjectHandle s : streams) key.push_back(s.getObjGen());
  pdfimpl::ContentBalance b;
  bool known = true;
  auto self = sources.find(page.getObjGen());
  if (self != sources.end() && self->second.drawn_over) {
    // Drawn over before (opened again): what it draws now closes all it opens, whatever of it is
    // already only in the file.
  } else if (!key.empty() && key == last_balanced.first) {
    // The copies of one page come one after another and share its content.
    b = last_balanced.second;
  } else {
    // Streams of one page are read as one (a token never spans two of them): each stream is read
    // once for what it leaves open, and the page's streams, repeated ones too, taken in order.
    std::unordered_map<QPDFObjGen, pdfimpl::ContentBalance, pdfimpl::ObjGenHash> each;
    for (QPDFObjectHandle s : streams) {
      auto [it, added] = each.try_emplace(s.getObjGen());
      if (added && !s.isStream()) {
        // Already only in the file: as it was read for an earlier copy of the page, or before it
        // was written (contents_written_now).
        auto held = open_streams.find(s.getObjGen());
        auto written = written_stand_ins.find(s.getObjGen());
        if (held != open_streams.end()) {
          it->second = held->second;
        } else if (written != written_stand_ins.end()) {
          auto open = open_written.find(written->second);
          if (open != open_written.end()) it->second = open->second;
        }
      } else if (added) {
        decoded.clear();
        Pl_String sink("page content", nullptr, decoded);
        bool filtered = false;
        try {
          known = s.pipeStreamData(&sink, &filtered, 0, qpdf_dl_generalized, true) &&
                  (filtered || !s.getDict().hasKey("/Filter"));
        } catch (const std::exception&) {
          known = false;
        }
        if (!known) break;
        pdfimpl::scan_content(decoded, it->second);
        const pdfimpl::ContentBalance& got = it->second;
        if (got.depth != 0 || got.lowest != 0 || got.in_text) open_streams.emplace(s.getObjGen(), got);
      }
      b.then(it->second);
    }
    // Content that cannot be decoded draws nothing a viewer could read either.
    if (!known) b = pdfimpl::ContentBalance{};
    last_balanced = {key, b};
    if (decoded.capacity() > (1u << 20)) std::string().swap(decoded);
  }
  QPDFPageObjectHelper ph(page);
  if (b.lowest < 0 || b.in_text || b.depth > kMostClosed) {
    QPDFObjectHandle res = ph.getAttribute("/Resources", false);
    if (!res.isDictionary()) res = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle media = ph.getAttribute("/MediaBox", false);
    // Copies of a page share their content streams: they share its form as well.
    const std::string form_key = contents.unparse() + " " + res.unparse() + " " + media.unparse();
    QPDFObjectHandle& form = content_forms[form_key];
    if (!form.isStream()) {
      // The form draws with the resources the page has; what is added to the page from here on
      // goes into a copy of them (see add_resource).
      if (!res.isIndirect()) {
        res = out->makeIndirectObject(res);
        page.replaceKey("/Resources", res);
      }
      const Source* from = source_of(page);
      const int number = from && from->page >= 0 ? from->page + 1 : page_number_of(page);
      form = pdfimpl::contents_form(
          *out, contents, [](QPDFObjectHandle v) { return v.isNull() ? QPDFObjectHandle::newNull() : v.shallowCopy(); },
          QStringLiteral("Page %1 cannot be read.").arg(number));
      QPDFObjectHandle dict = form.getDict();
      dict.replaceKey("/BBox", media.isRectangle() ? media.shallowCopy()
                                                    : QPDFObjectHandle::parse("[-100000 -100000 100000 100000]"));
      dict.replaceKey("/Resources", res);
    }
    const std::string name = "/Vc" + std::to_string(form.getObjectID());
    add_resource("/XObject", name, form);
    page.replaceKey("/Contents", drawn_stream("q " + name + " Do Q\n" + content));
  } else {
    if (!save_stream.isStream()) save_stream = pdfimpl::content_stream(*out, "q\n");
    std::string closing;
    for (int i = 0; i <= b.depth; ++i) closing += "Q\n";
    // The page's streams between ours, as they are (what stands for a stream already written is
    // no stream QPDF's page helper would take).
    std::vector<QPDFObjectHandle> items{save_stream};
    if (contents.isArray()) {
      for (QPDFObjectHandle item : contents.aitems()) items.push_back(item);
    } else if (contents.isStream() || in_file(contents)) {
      items.push_back(contents);  // anything else draws nothing (a missing object, say)
    }
    items.push_back(drawn_stream(closing + content));
    page.replaceKey("/Contents", QPDFObjectHandle::newArray(items));
  }
  page_changed(page);
  self = sources.find(page.getObjGen());
  if (self != sources.end()) self->second.drawn_over = true;
}
