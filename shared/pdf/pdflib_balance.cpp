// What a page's own content leaves open, read as a viewer reads it: a lean pass over the decoded
// bytes that knows comments, strings, dictionaries and inline image data, so that a "q" inside a
// string or an image is not counted. QPDF's tokenizer would do the same at many times the cost, and
// stamping every page of a long document reads every page's content.
#include "shared/pdf/pdflib_balance.h"
#include "shared/pdf/pdflib_bound.h"
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_flate.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_input.h"
#include "shared/pdf/pdflib_open.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_walk.h"

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstring>
#include <unordered_map>

namespace pdfimpl {

const char* past_image_data(const char* p, const char* end) {
  if (p < end && is_space(*p)) ++p;
  for (const char* at = p; end - at >= 2;) {
    const char* e = static_cast<const char*>(std::memchr(at, 'E', static_cast<size_t>(end - at - 1)));
    if (!e) break;
    if (e[1] == 'I' && (e == p || is_space(e[-1])) && (e + 2 == end || !is_regular(e[2]))) return e + 2;
    at = e + 1;
  }
  return nullptr;
}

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
          if (const char* after = literal_rest(p + 1, end, 1)) p = after;
          else p = end;  // open to the end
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
        if (!p) p = end;  // the image runs to the end
      }
    }
  }
}

}  // namespace pdfimpl

namespace {

// Beyond this many states left open the page's content is drawn through a form rather than closed
// by as many Q.
constexpr int kMostClosed = 64;

using Impl = PdfLib::Impl;

// What is known of a stream that decodes past what it is read for: nothing but that.
pdfimpl::ContentBalance past_bound() {
  pdfimpl::ContentBalance b;
  b.unread = true;
  return b;
}

// Remembers the last byte written through it (a stream's own end of line).
class LastByte : public Pipeline {
public:
  explicit LastByte(Pipeline* next) : Pipeline("last byte", next) {}
  void write(unsigned char const* data, size_t len) override {
    if (len) last_ = data[len - 1];
    getNext()->write(data, len);
  }
  void finish() override {}  // each stream finishes its pipeline; the join goes on
  unsigned char last() const { return last_; }

private:
  unsigned char last_ = '\n';
};

// The content of a page of several streams (or none), joined as a viewer reads it: decoded, an end
// of line between two streams where the first has none. Each stream is read where its data are (an
// input stream from its input) and passed on in turn, never the whole join held; past the bound
// (where the decoding stops), or where a stream cannot be read, the page is refused.
class JoinedContents : public QPDFObjectHandle::StreamDataProvider {
public:
  JoinedContents(Impl& d, std::vector<Impl::StreamOrigin> items, QString why)
      : d_(d), items_(std::move(items)), why_(std::move(why)) {}
  void provideStreamData(QPDFObjGen const&, Pipeline* p) override {
    pdfimpl::DecodeBound bounded(p, pdfimpl::kMostJoined);
    LastByte last(&bounded);
    bool first = true;
    for (const Impl::StreamOrigin& o : items_) {
      if (!first && last.last() != '\n') {
        if (bounded.seen() >= pdfimpl::kMostJoined) throw pdfimpl::Refusal(why_);
        last.write(reinterpret_cast<const unsigned char*>("\n"), 1);
      }
      first = false;
      if (d_.decode_stream(o, &last) < 0 || bounded.over()) throw pdfimpl::Refusal(why_);
    }
    bounded.finish();
  }

private:
  Impl& d_;
  std::vector<Impl::StreamOrigin> items_;
  QString why_;
};

// The still-encoded data of a stream the layer made, read when the output is written.
class OwnBytes : public QPDFObjectHandle::StreamDataProvider {
public:
  explicit OwnBytes(QPDFObjectHandle src) : src_(src) {}
  void provideStreamData(QPDFObjGen const&, Pipeline* p) override {
    // Never what was read before the reading failed, as if it were all.
    if (!Impl::pipe_raw(src_, p)) throw pdfimpl::Refusal(pdfimpl::damaged_file());
  }

private:
  QPDFObjectHandle src_;
};

// A stream's filter or its parameters as direct values (a decoder takes no references). Copied by
// the layer's one walk: a value that refers to itself, or one listed again and again (a kilobyte
// can stand for a list of 100^8 items), is copied within a small budget of items, each object read
// once; past it, and nested
// deeper than filters go, null.
QPDFObjectHandle direct(Impl& d, QPDFObjectHandle v) {
  if (!v.isInitialized()) return QPDFObjectHandle::newNull();
  struct Copy {
    QPDFObjectHandle from, to;  // a list or dictionary, and the copy its items go into
    int depth;
  };
  pdfimpl::ObjectWalk<Copy> walk(10'000);
  // Each object read once, however often it is listed.
  std::unordered_map<QPDFObjGen, QPDFObjectHandle, pdfimpl::ObjGenHash> read;
  // The copy of one value (an item of the budget): a container, filled when the walk takes it.
  auto copy_of = [&](QPDFObjectHandle item, int depth) {
    if (!walk.spend()) return QPDFObjectHandle::newNull();
    if (item.isIndirect()) {
      QPDFObjectHandle& known = read[item.getObjGen()];
      if (!known.isInitialized()) known = d.resolved(item);
      item = known;
    } else {
      item = d.resolved(item);
    }
    if (item.isArray() || item.isDictionary()) {
      QPDFObjectHandle to = item.isArray() ? QPDFObjectHandle::newArray() : QPDFObjectHandle::newDictionary();
      if (depth > 8 || !walk.push(Copy{item, to, depth})) return QPDFObjectHandle::newNull();
      return to;
    }
    return item.isIndirect() ? QPDFObjectHandle::newNull() : item.shallowCopy();
  };
  QPDFObjectHandle top = copy_of(v, 0);
  // Past the budget nothing more is copied: what is still listed is left out.
  for (Copy c; !walk.cut() && walk.next(c);) {
    if (c.from.isArray()) {
      for (QPDFObjectHandle item : c.from.getArrayAsVector()) {
        QPDFObjectHandle copy = copy_of(item, c.depth + 1);
        if (walk.cut()) break;
        c.to.appendItem(copy);
      }
    } else {
      for (auto& [key, item] : c.from.getDictAsMap()) {
        QPDFObjectHandle copy = copy_of(item, c.depth + 1);
        if (walk.cut()) break;
        c.to.replaceKey(key, copy);
      }
    }
  }
  return top;
}

}  // namespace

int PdfLib::Impl::stream_origin(QPDFObjectHandle item, StreamOrigin& out) {
  out = StreamOrigin{};
  if (!item.isIndirect()) return 0;
  const Source* s = source_of(item);
  if (s && s->file && (s->kind == Source::kStream || s->kind == Source::kStandIn)) {
    // A stand-in leads to whatever the input object is: a stream, or nothing to draw.
    StreamBytes bytes;
    if (s->kind == Source::kStandIn && !stream_bytes(*s->file, s->og, bytes)) return 0;
    out.file = s->file;
    out.og = s->og;
    return 1;
  }
  if (item.isStream()) {
    out.own = item;
    return 1;
  }
  // Only in the file, with nothing saying where it came from (a finished page's stream, opened
  // again), or no stream at all.
  return in_file(item) ? -1 : 0;
}

namespace {

// Stream s decoded into p: false when it cannot be (a filter QPDF does not know; whole: also data
// that break off, which otherwise pass as far as they decode, as a viewer draws them).
bool piped(QPDFObjectHandle s, Pipeline* p, bool whole) {
  bool filtered = false;
  // What memory running out cut short is no stream that breaks off (pipe_stream tells it).
  try {
    const bool ok = pdfimpl::pipe_stream(s, p, &filtered, qpdf_dl_specialized, true);
    return whole ? ok && (filtered || s.getDict().getKey("/Filter").isNull()) : filtered;
  } catch (const std::exception&) {
    rethrow_out_of_memory();
    return false;
  }
}

}  // namespace

bool PdfLib::Impl::decode_bytes(const StreamBytes& bytes, QPDFObjectHandle filter, QPDFObjectHandle parms,
                                Pipeline* p, bool whole) {
  if (bytes.from_qpdf()) return piped(bytes.qpdf, p, whole);
  std::string held;
  const char* data = nullptr;
  size_t size = 0;
  if (!read_bytes(bytes, held, data, size)) return false;
  if (!decoder.isInitialized()) decoder = out->newStream();
  decoder.replaceStreamData(std::string(data, size), filter, parms);
  if (bytes.index) pdfimpl::done_with(*bytes.index, bytes.data, bytes.size);
  const bool got = piped(decoder, p, whole);
  decoder.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  return got;
}

int PdfLib::Impl::decode_stream(const StreamOrigin& o, Pipeline* p) {
  if (o.own.isInitialized()) return piped(o.own, p, false) ? 1 : -1;
  StreamBytes bytes;
  if (!stream_bytes(*o.file, o.og, bytes)) return 0;  // no stream in either reading: drawn as nothing
  // The encoded bytes, decoded by the input's own filters.
  QPDFObjectHandle filter, parms;
  if (!bytes.from_qpdf()) {
    bool is_stream = false;
    QPDFObjectHandle dict = input_value(*o.file, o.og, &is_stream);
    if (!dict.isDictionary()) return -1;
    filter = direct(*this, dict.getKey("/Filter"));
    parms = direct(*this, dict.getKey("/DecodeParms"));
  }
  return decode_bytes(bytes, filter, parms, p, false) ? 1 : -1;
}

bool PdfLib::Impl::encoded_stream(const StreamOrigin& o, std::shared_ptr<QPDFObjectHandle::StreamDataProvider>& data,
                                  QPDFObjectHandle& filter, QPDFObjectHandle& parms) {
  if (o.own.isInitialized()) {
    QPDFObjectHandle own = o.own;
    QPDFObjectHandle sd = own.getDict();
    data = std::make_shared<OwnBytes>(own);
    filter = direct(*this, sd.getKey("/Filter"));
    parms = direct(*this, sd.getKey("/DecodeParms"));
    return true;
  }
  StreamBytes bytes;
  bool is_stream = false;
  QPDFObjectHandle dict = input_value(*o.file, o.og, &is_stream);
  if (!dict.isDictionary() || !is_stream || !stream_bytes(*o.file, o.og, bytes)) return false;
  filter = dict.getKey("/Filter");
  parms = dict.getKey("/DecodeParms");
  if (!filter.isInitialized()) filter = QPDFObjectHandle::newNull();
  if (!parms.isInitialized()) parms = QPDFObjectHandle::newNull();
  data = input_bytes(std::move(bytes));
  return true;
}

QPDFObjectHandle PdfLib::Impl::contents_form(QPDFObjectHandle contents, const QString& why) {
  std::vector<StreamOrigin> items;
  const std::vector<QPDFObjectHandle> list =
      contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>{contents};
  for (QPDFObjectHandle item : list) {
    StreamOrigin o;
    const int got = stream_origin(item, o);
    if (got < 0) throw pdfimpl::Refusal(why);  // never drawn as nothing
    // Joined, a stream known to decode past what a page holds would only be read to the bound again.
    if (got > 0 && o.file && list.size() > 1)
      if (auto known = open_inputs.find(InputKey{o.file, o.og}); known != open_inputs.end() && known->second.unread)
        throw pdfimpl::Refusal(why);
    if (got > 0) items.push_back(o);
    // A page whose content was lost with what was cut of its file (left in only where nothing of its
    // content can be read, see contents_copy).
    const Source* s = got == 0 ? source_of(item) : nullptr;
    if (s && s->kind == Source::kStandIn && lost_with_cut(*s->file, s->og)) lost(*s->file);
  }
  QPDFObjectHandle form = out->newStream();
  if (!contents.isArray() && items.size() == 1) {
    // One content stream: its encoded data are reused as they are.
    std::shared_ptr<QPDFObjectHandle::StreamDataProvider> data;
    QPDFObjectHandle filter, parms;
    if (!encoded_stream(items.front(), data, filter, parms)) throw pdfimpl::Refusal(why);
    form.replaceStreamData(data, filter, parms);
  } else {
    form.replaceStreamData(std::make_shared<JoinedContents>(*this, std::move(items), why), QPDFObjectHandle::newNull(),
                           QPDFObjectHandle::newNull());
  }
  QPDFObjectHandle dict = form.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  return form;
}

// The items a page's /Contents draws: streams, copies of input streams (whatever became of them),
// and streams only in the file. Anything else draws nothing, as a viewer passes it over.
std::vector<QPDFObjectHandle> PdfLib::Impl::content_streams(QPDFObjectHandle contents) {
  std::vector<QPDFObjectHandle> v;
  StreamOrigin o;
  auto drawn = [&](QPDFObjectHandle item) { return stream_origin(item, o) != 0; };
  if (contents.isArray()) {
    for (QPDFObjectHandle item : contents.aitems())
      if (drawn(item)) v.push_back(item);
  } else if (drawn(contents)) {
    v.push_back(contents);
  }
  return v;
}

bool PdfLib::Impl::contents_written_now(ImportFile& f, const std::vector<QPDFObjGen>& ogs,
                                        std::vector<QPDFObjectHandle>& handles) {
  // An output in memory keeps what its pages draw readable (their colours are judged from it).
  if (out_path.isEmpty() || !early_writer() || !f.index || ogs.size() > 4096) return false;
  static const std::string_view keys[] = {"/Filter", "/DecodeParms"};
  std::vector<InputKey> key;
  for (QPDFObjGen og : ogs) key.push_back(InputKey{&f, og});
  // Copies of a page come one after another: what its streams leave open is read once.
  const bool known = key == last_balanced.first;
  std::vector<pdfimpl::ContentBalance> each;
  pdfimpl::ContentBalance page;
  for (size_t i = 0; i < ogs.size(); ++i) {
    const QPDFObjGen og = ogs[i];
    StreamBytes bytes;
    std::string v[2];
    if (!stream_bytes(f, og, bytes) || bytes.from_qpdf()) return false;
    // Not read, nor written now: the form that draws it will hold its data. What stands for it
    // stays the page's content until then.
    auto unread = [&] {
      pdfimpl::ContentBalance b;
      b.unread = true;
      handles.push_back(stand_in(f, og));
      last_balanced = {std::move(key), b};
      return true;
    };
    if (ogs.size() == 1 && (bytes.size > pdfimpl::kLargestRead || (known && last_balanced.second.unread)))
      return unread();
    if (!pdfimpl::raw_values(*f.index, og, keys, v, 2)) return false;
    QPDFObjectHandle filter = QPDFObjectHandle::newNull(), parms = QPDFObjectHandle::newNull();
    try {
      // Filters given by reference (rare) are left to the copy QPDF reads.
      if (!v[0].empty()) filter = QPDFObjectHandle::parse(v[0]);
      if (!v[1].empty()) parms = QPDFObjectHandle::parse(v[1]);
    } catch (const std::exception&) {
      rethrow_out_of_memory();
      return false;
    }
    if (filter.isIndirect() || parms.isIndirect() || v[0].find(" R") != std::string::npos ||
        v[1].find(" R") != std::string::npos)
      return false;
    pdfimpl::ContentBalance b;
    auto open = open_inputs.find(key[i]);
    if (open != open_inputs.end() && open->second.unread) return ogs.size() == 1 && unread();
    if (known) {
      if (open != open_inputs.end()) b = open->second;
    } else {
      decoded.clear();
      Pl_String sink("page content", nullptr, decoded);
      // Read as far as it is read for: past that, drawn through a form unread (one stream), or
      // as the page's other streams allow.
      const size_t most = ogs.size() == 1 ? pdfimpl::kMostScanned : pdfimpl::kMostJoined;
      pdfimpl::DecodeBound bound(&sink, most);
      ++pdfimpl::read_counts().contents_read;
      const bool read = decode_bytes(bytes, filter, parms, &bound, true);
      if (bound.over()) {
        std::string().swap(decoded);
        if (most == pdfimpl::kMostJoined) open_inputs[key[i]] = past_bound();
        return ogs.size() == 1 && unread();
      }
      if (!read) return false;
      pdfimpl::scan_content(decoded, b);
    }
    page.then(b);
    each.push_back(b);
  }
  if (decoded.capacity() > (1u << 20)) std::string().swap(decoded);
  // What they leave open is known from now on, whoever draws them.
  for (size_t i = 0; i < ogs.size(); ++i) {
    const pdfimpl::ContentBalance& b = each[i];
    if (b.depth != 0 || b.lowest != 0 || b.in_text) open_inputs[key[i]] = b;
  }
  // The page is drawn on next.
  last_balanced = {key, page};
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
    handles.push_back(stand_for_written(n, &f, ogs[i]));
  }
  return true;
}

bool PdfLib::Impl::balance_of(QPDFObjectHandle item, pdfimpl::ContentBalance& b, size_t most) {
  b = pdfimpl::ContentBalance{};
  StreamOrigin o;
  const int got = stream_origin(item, o);
  if (got == 0) return true;
  if (got < 0) {
    // Only in the file: what it leaves open was noted when it was written.
    auto written = written_stand_ins.find(item.getObjGen());
    if (written != written_stand_ins.end()) {
      auto open = open_written.find(written->second);
      if (open != open_written.end()) b = open->second;
    }
    return true;
  }
  if (o.file) {
    auto known = open_inputs.find(InputKey{o.file, o.og});
    if (known != open_inputs.end()) {
      b = known->second;
      return true;
    }
  }
  decoded.clear();
  Pl_String sink("page content", nullptr, decoded);
  // Past what it is read for it is drawn through a form, unread (see contents_written_now).
  pdfimpl::DecodeBound bound(&sink, most);
  ++pdfimpl::read_counts().contents_read;
  const int read = decode_stream(o, &bound);
  if (bound.over()) {
    std::string().swap(decoded);
    b = past_bound();
    if (o.file && most >= pdfimpl::kMostJoined) open_inputs[InputKey{o.file, o.og}] = b;
    return true;
  }
  if (read < 0) return false;
  pdfimpl::scan_content(decoded, b);
  if (o.file && (b.depth != 0 || b.lowest != 0 || b.in_text)) open_inputs[InputKey{o.file, o.og}] = b;
  return true;
}

bool PdfLib::Impl::worth_reading(const StreamOrigin& o) {
  if (!o.file) return true;  // the layer's own: what it drew
  StreamBytes bytes;
  if (!stream_bytes(*o.file, o.og, bytes)) return true;  // no stream: nothing to read
  size_t size = bytes.size;
  if (bytes.from_qpdf()) {
    QPDFObjectHandle length = bytes.qpdf.getDict().getKey("/Length");
    size = length.isInteger() && length.getIntValue() > 0 ? static_cast<size_t>(length.getIntValue()) : 0;
  }
  return size <= pdfimpl::kLargestRead;
}

namespace {

// What the memo of a page's form knows an object by: an input object by its file and number (what
// stands for it in the output may stand for another object later), else the object's own text.
std::string identity(Impl& d, QPDFObjectHandle h) {
  const Impl::Source* s = h.isIndirect() ? d.source_of(h) : nullptr;
  if (s && s->file && (s->kind == Impl::Source::kStandIn || s->kind == Impl::Source::kStream))
    return std::to_string(reinterpret_cast<uintptr_t>(s->file)) + ":" + std::to_string(s->og.getObj()) + ":" +
           std::to_string(s->og.getGen());
  return h.unparse();
}

}  // namespace

// What is drawn over an edited page must start from the page's own initial graphics state, whatever
// the page's content leaves open. Content that closes what it opens (most) is saved and restored
// around, as always; content that leaves states open is closed by as many Q more; content that
// closes states it never opened (a viewer passes over such a Q), or ends inside a text object,
// becomes a form that the page draws, which a viewer reads on its own; so does one content stream
// too large to be worth reading. The page's content bytes stay as they are in every case.
void PdfLib::Impl::append_to_edited_page() {
  full_page(page);
  QPDFObjectHandle contents = page.getKey("/Contents");
  std::vector<QPDFObjectHandle> streams = content_streams(contents);
  // The page's content by what it is (an input stream by its input object, whatever stands for it
  // in the output now): the copies of one page come one after another and share its content.
  std::vector<InputKey> key;
  for (QPDFObjectHandle s : streams) {
    StreamOrigin o;
    if (stream_origin(s, o) > 0 && o.file) {
      key.push_back(InputKey{o.file, o.og});
    } else {
      key.clear();  // the layer's own, or only in the file: read each time
      break;
    }
  }
  pdfimpl::ContentBalance b;
  bool known = true;
  Source* self = source_of(page);
  if (self && self->drawn_over) {
    // Drawn over before (opened again): what it draws now closes all it opens, whatever of it is
    // already only in the file.
  } else if (!key.empty() && key == last_balanced.first) {
    b = last_balanced.second;
  } else if (StreamOrigin o; streams.size() == 1 && stream_origin(streams.front(), o) > 0 && !worth_reading(o)) {
    b.unread = true;
    last_balanced = {key, b};
  } else {
    // Streams of one page are read as one (a token never spans two of them): each stream is read
    // once for what it leaves open, and the page's streams, repeated ones too, taken in order.
    std::unordered_map<QPDFObjGen, pdfimpl::ContentBalance, pdfimpl::ObjGenHash> each;
    for (QPDFObjectHandle s : streams) {
      auto [it, added] = each.try_emplace(s.getObjGen());
      if (added && !balance_of(s, it->second, streams.size() == 1 ? pdfimpl::kMostScanned : pdfimpl::kMostJoined)) {
        known = false;
        break;
      }
      b.then(it->second);
    }
    // Content that cannot be decoded draws nothing a viewer could read either.
    if (!known) b = pdfimpl::ContentBalance{};
    last_balanced = {key, b};
    if (decoded.capacity() > (1u << 20)) std::string().swap(decoded);
  }
  QPDFPageObjectHelper ph(page);
  QPDFObjectHandle res = ph.getAttribute("/Resources", false);
  const Source* from = source_of(page);
  bool clash = false;
  QPDFObjectHandle both = edited_resources(from ? from->file : nullptr, from ? from->page : -1, res, clash);
  // A name the job drew with that the page's resources give another object (a page stamped by an
  // earlier run of the program) draws the page's content through a form as well.
  if (b.unread || b.lowest < 0 || b.in_text || b.depth > kMostClosed || clash) {
    if (!res.isDictionary() && !is_stand_in(res)) res = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle media = ph.getAttribute("/MediaBox", false);
    // Copies of a page share their content streams: they share its form as well. (Bounded: a long
    // job of heavy pages holds a few.)
    std::string form_key;
    if (key.empty()) {
      form_key = contents.unparse();
    } else {
      for (const InputKey& k : key)
        form_key += std::to_string(reinterpret_cast<uintptr_t>(k.file)) + ":" + std::to_string(k.og.getObj()) + ":" +
                    std::to_string(k.og.getGen()) + " ";
    }
    form_key += " " + identity(*this, res) + " " + media.unparse();
    if (content_forms.size() >= 4096 && !content_forms.count(form_key)) content_forms.clear();
    QPDFObjectHandle& form = content_forms[form_key];
    const bool made_now = !form.isStream();
    if (made_now) {
      // The form draws with the resources the page has; the page's own name the form and what the
      // job drew with.
      const int number = from && from->page >= 0 ? from->page + 1 : page_number_of(page);
      form = contents_form(contents, QStringLiteral("Page %1 cannot be read.").arg(number));
      QPDFObjectHandle dict = form.getDict();
      dict.replaceKey("/BBox", media.isRectangle() ? media.shallowCopy()
                                                    : QPDFObjectHandle::parse("[-100000 -100000 100000 100000]"));
      dict.replaceKey("/Resources", res);
    }
    const std::string name = "/Vc" + std::to_string(form.getObjectID());
    page.replaceKey("/Resources", added_with_form(name, form));
    page.replaceKey("/Contents", drawn_stream("q " + name + " Do Q\n" + content));
    // What stood for its one content stream stands for nothing now (its resources, for the form's).
    retire_single_use(page, contents);
    // Written at once where the output is written as it goes: nothing of it is held.
    if (made_now && !out_path.isEmpty()) write_early(form);
  } else {
    if (both.isInitialized() && !both.isNull()) {
      // Its own dictionary, named by what stands for it and nothing added beside (the job drew with
      // no resources): the page takes the dictionary in, rather than keep the stand-in to the end.
      if (both.isIndirect() && both.getObjGen() == res.getObjGen() && single_use_of(page, res)) both = resolved(res);
      page.replaceKey("/Resources", both);
      // What stood for the resources the page named stands for nothing now.
      if (!both.isIndirect() || both.getObjGen() != res.getObjGen()) retire_single_use(page, res);
    }
    if (!save_stream.isStream()) save_stream = pdfimpl::content_stream(*out, "q\n");
    std::string closing;
    for (int i = 0; i <= b.depth; ++i) closing += "Q\n";
    // The page's streams between ours, as they are (what stands for a stream already written is
    // no stream QPDF's page helper would take).
    std::vector<QPDFObjectHandle> items{save_stream};
    if (contents.isArray()) {
      for (QPDFObjectHandle item : contents.aitems()) items.push_back(item);
    } else if (!streams.empty()) {
      items.push_back(contents);  // anything else draws nothing (a missing object, say)
    }
    items.push_back(drawn_stream(closing + content));
    page.replaceKey("/Contents", QPDFObjectHandle::newArray(items));
  }
  page_changed(page);
  if (Source* s = source_of(page)) s->drawn_over = true;
}
