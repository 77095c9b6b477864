// Objects of an input copied into the output. QPDF's own copier asks, of every object it meets,
// whether it is a page, and answers that by reading the input's whole page tree first: on a file
// of many pages that cost more than the job. This copier knows the pages from the import file's
// page list instead; otherwise it copies as QPDF does: each object once per output (so that what
// several copies lead to stays one object), stream data raw and read only when written, and pages
// that were not copied themselves left out (null) rather than followed.
#include "shared/pdf/pdflib_impl.h"

#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

// The still-encoded data of an input stream, read when the output is written.
class RawStream : public QPDFObjectHandle::StreamDataProvider {
public:
  explicit RawStream(QPDFObjectHandle src) : src_(src) {}
  void provideStreamData(QPDFObjGen const&, Pipeline* p) override { src_.pipeStreamData(p, 0, qpdf_dl_none); }
private:
  QPDFObjectHandle src_;
};

}  // namespace

std::shared_ptr<QPDFObjectHandle::StreamDataProvider> pdfimpl::raw_data_of(QPDFObjectHandle src) {
  return std::make_shared<RawStream>(src);
}

namespace {

struct Copier {
  QPDF& out;
  const std::vector<QPDFObjGen>& tree;
  std::map<QPDFObjGen, QPDFObjectHandle>& map;
  std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> todo;  // input object, its empty copy
  // For a file whose bytes the layer reads: what stands in for an indirect object, copied from
  // the bytes when the output is written.
  std::function<QPDFObjectHandle(QPDFObjGen)> stand_in;

  // The copy of o: indirect objects once (filled later, so that chains of references are walked
  // without recursion), direct ones by value.
  QPDFObjectHandle value(QPDFObjectHandle o) {
    if (o.isIndirect()) {
      const QPDFObjGen og = o.getObjGen();
      if (stand_in) return stand_in(og);
      auto it = map.find(og);
      if (it != map.end()) return it->second;
      if (pdfimpl::is_tree_object(o, tree)) return QPDFObjectHandle::newNull();
      QPDFObjectHandle shell;
      if (o.isStream()) shell = out.newStream();
      else if (o.isDictionary()) shell = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
      else if (o.isArray()) shell = out.makeIndirectObject(QPDFObjectHandle::newArray());
      else shell = out.makeIndirectObject(scalar(o));
      map.emplace(og, shell);
      if (o.isStream() || o.isDictionary() || o.isArray()) todo.emplace_back(o, shell);
      return shell;
    }
    if (o.isArray()) {
      std::vector<QPDFObjectHandle> items;
      for (QPDFObjectHandle item : o.aitems()) items.push_back(value(item));
      return QPDFObjectHandle::newArray(items);
    }
    if (o.isDictionary()) {
      QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
      for (auto& [key, v] : o.ditems()) d.replaceKey(key, value(v));
      return d;
    }
    return scalar(o);
  }

  static QPDFObjectHandle scalar(QPDFObjectHandle o) {
    if (o.isNull() || !o.isInitialized()) return QPDFObjectHandle::newNull();
    return o.shallowCopy();
  }

  void fill(QPDFObjectHandle src, QPDFObjectHandle dst) {
    if (src.isStream()) {
      QPDFObjectHandle sd = src.getDict(), dd = dst.getDict();
      for (auto& [key, v] : sd.ditems())
        if (key != "/Length" && key != "/Filter" && key != "/DecodeParms") dd.replaceKey(key, value(v));
      dst.replaceStreamData(pdfimpl::raw_data_of(src), value(sd.getKey("/Filter")),
                            value(sd.getKey("/DecodeParms")));
    } else if (src.isDictionary()) {
      for (auto& [key, v] : src.ditems()) dst.replaceKey(key, value(v));
    } else if (src.isArray()) {
      for (QPDFObjectHandle item : src.aitems()) dst.appendItem(value(item));
    }
  }

  void finish() {
    while (!todo.empty()) {
      auto [src, dst] = todo.back();
      todo.pop_back();
      fill(src, dst);
    }
  }
};

}  // namespace

QPDFObjectHandle PdfLib::Impl::import_object(ImportFile& f, QPDFObjectHandle o) {
  if (!o.isInitialized()) return QPDFObjectHandle::newNull();
  Copier c{*out, f.tree, copied[&f], {}, {}};
  if (f.index) c.stand_in = [this, &f](QPDFObjGen og) { return stand_in(f, og); };
  QPDFObjectHandle result = c.value(o);
  c.finish();
  return result;
}

QPDFObjectHandle PdfLib::Impl::import_page(ImportFile& f, int index) {
  QPDFObjectHandle src = f.page(static_cast<size_t>(index));
  auto& map = copied[&f];
  // A page copied again is a new page object sharing what the first copy leads to; references to
  // the page (its annotations' /P) lead to the first copy.
  QPDFObjectHandle page = out->makeIndirectObject(QPDFObjectHandle::newDictionary());
  map.emplace(src.getObjGen(), page);
  Copier c{*out, f.tree, map, {}, {}};
  for (auto& [key, v] : src.ditems())
    if (key != "/Parent") page.replaceKey(key, c.value(v));
  // What the page inherits from the page tree goes with it.
  QPDFPageObjectHelper ph(src);
  for (const char* key : {"/MediaBox", "/CropBox", "/Resources", "/Rotate"}) {
    if (!src.getKey(key).isNull()) continue;
    QPDFObjectHandle inherited = ph.getAttribute(key, false);
    if (!inherited.isNull()) page.replaceKey(key, c.value(inherited));
  }
  if (!page.getKey("/Type").isNameAndEquals("/Page")) page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  c.finish();
  return page;
}
