// Optional content: a page may draw on layers that its file hides, or shows on screen only (a die
// line "view on, print off", set for printing through the configuration's usage application). The
// output takes each file's layers and its configurations whole, every reference in them led to the
// output's copy of the same layer: the default configurations of the files of one output are merged
// so that each file's layers keep the states their own file gives them; the named alternate ones
// (/Configs) stand beside it as each file has them, each file's in turn, each naming its own file's
// layers only (choosing one sets the other files' layers by its base state, as it would in its file).
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_walk.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using Impl = PdfLib::Impl;
using pdfimpl::ImportFile;

namespace {

// A name's value, or "" when o is no name.
std::string name_of(QPDFObjectHandle o) { return o.isName() ? o.getName() : std::string(); }

// One configuration of a file, its layers as the output's.
struct Config {
  std::string base = "/ON";  // /ON, /OFF or /Unchanged
  bool has_base = false;
  std::vector<QPDFObjectHandle> on, off, locked, order;
  bool has_order = false;
  std::vector<QPDFObjectHandle> rbgroups;
  struct Usage {
    std::string key;  // event and categories, as text
    QPDFObjectHandle event, category;
    std::vector<QPDFObjectHandle> ocgs;
  };
  std::vector<Usage> usage;
  std::vector<std::string> intent;  // absent: empty
  QPDFObjectHandle name, creator, list_mode;
};

// One file's layers and configurations.
struct FileConfig {
  std::vector<QPDFObjectHandle> ocgs;
  Config d;
  std::vector<Config> alternates;  // /Configs, in the file's order
};

QPDFObjectHandle array_of(const std::vector<QPDFObjectHandle>& items) { return QPDFObjectHandle::newArray(items); }

// The deepest an /Order list nests below its top: a layer panel shows no more, and the copy, direct
// in the output, stays well within what readers of the output parse.
constexpr int kOrderDepth = 32;

// Reads a file's configurations. Every list in them is walked by the layer's one walker, all against
// one budget for the file, and no walk is open while another runs. A file that lists a list inside
// itself, or one list from many places, takes no more than that budget: once it is spent, what was
// copied stands (a list cut short, the configurations not yet reached left out) and the job goes on.
class ConfigReader {
public:
  ConfigReader(Impl& d, ImportFile& f) : d_(d), f_(f) {}

  // The file's layers: the dictionaries its /OCGs lists, each once.
  std::vector<QPDFObjectHandle> read_layers(QPDFObjectHandle list) {
    std::vector<QPDFObjectHandle> ocgs;
    Walk<char> w(*this);
    for (QPDFObjectHandle o : list.aitems()) {
      if (!w.spend()) break;
      // Layers are plain dictionaries; anything else the configuration names is left out.
      if (!o.isIndirect() || !o.isDictionary() || !layers_.insert(o.getObjGen()).second) continue;
      QPDFObjectHandle copy = d_.import_object(f_, o);
      if (copy.isDictionary() || d_.is_stand_in(copy)) ocgs.push_back(copy);
    }
    return ocgs;
  }

  Config read(QPDFObjectHandle dict) {
    Config c;
    const std::string base = name_of(dict.getKey("/BaseState"));
    if (base == "/ON" || base == "/OFF" || base == "/Unchanged") {
      c.base = base;
      c.has_base = true;
    }
    c.on = layer_list(dict.getKey("/ON"));
    c.off = layer_list(dict.getKey("/OFF"));
    c.locked = layer_list(dict.getKey("/Locked"));
    QPDFObjectHandle order = dict.getKey("/Order");
    if (order.isArray()) {
      c.has_order = true;
      c.order = order_of(order);
    }
    for (QPDFObjectHandle g : members(dict.getKey("/RBGroups"), false)) {
      if (spent()) break;
      if (std::vector<QPDFObjectHandle> items = layer_list(g); !items.empty()) c.rbgroups.push_back(array_of(items));
    }
    for (QPDFObjectHandle u : members(dict.getKey("/AS"), true)) {
      if (spent()) break;
      if (!u.getKey("/Event").isName()) continue;
      Config::Usage usage;
      usage.event = QPDFObjectHandle::newName(u.getKey("/Event").getName());
      QPDFObjectHandle cat = u.getKey("/Category");
      std::vector<QPDFObjectHandle> names = names_in(cat);
      if (names.empty()) continue;
      usage.category = cat.isName() ? names.front() : array_of(names);
      usage.key = usage.event.getName();
      for (QPDFObjectHandle n : names) usage.key += n.getName();
      usage.ocgs = layer_list(u.getKey("/OCGs"));
      c.usage.push_back(std::move(usage));
    }
    for (QPDFObjectHandle n : names_in(dict.getKey("/Intent"))) c.intent.push_back(n.getName());
    if (dict.getKey("/Name").isString()) c.name = QPDFObjectHandle::newString(dict.getKey("/Name").getStringValue());
    if (dict.getKey("/Creator").isString())
      c.creator = QPDFObjectHandle::newString(dict.getKey("/Creator").getStringValue());
    if (dict.getKey("/ListMode").isName())
      c.list_mode = QPDFObjectHandle::newName(dict.getKey("/ListMode").getName());
    return c;
  }

  // The dictionaries (dicts) or else the lists that a list holds, each once; the list itself is not
  // among them.
  std::vector<QPDFObjectHandle> members(QPDFObjectHandle list, bool dicts) {
    std::vector<QPDFObjectHandle> items;
    if (!list.isArray()) return items;
    Walk<char> w(*this);
    w.enter(list.getObjGen());
    for (QPDFObjectHandle o : list.aitems()) {
      if (!w.spend()) break;
      if ((dicts ? o.isDictionary() : o.isArray()) && w.enter(o.getObjGen())) items.push_back(o);
    }
    return items;
  }

  bool spent() const { return left_ == 0; }
  size_t taken() const { return pdfimpl::ObjectWalk<char>::kDefaultBudget - left_; }
  bool cut() const { return cut_; }

private:
  // A walk within what is left of the file's budget, giving back what it did not take.
  template <class Item>
  class Walk : public pdfimpl::ObjectWalk<Item> {
  public:
    explicit Walk(ConfigReader& r) : pdfimpl::ObjectWalk<Item>(r.left_), r_(r) {}
    ~Walk() {
      r_.left_ = this->left();
      r_.cut_ = r_.cut_ || this->cut();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

  private:
    ConfigReader& r_;
  };

  QPDFObjectHandle layer(QPDFObjectHandle o) {
    return o.isIndirect() && layers_.count(o.getObjGen()) ? d_.import_object(f_, o) : QPDFObjectHandle();
  }

  // The file's layers a list names, in its order.
  std::vector<QPDFObjectHandle> layer_list(QPDFObjectHandle list) {
    std::vector<QPDFObjectHandle> items;
    if (!list.isArray()) return items;
    Walk<char> w(*this);
    for (QPDFObjectHandle o : list.aitems()) {
      if (!w.spend()) break;
      if (QPDFObjectHandle l = layer(o); l.isInitialized()) items.push_back(l);
    }
    return items;
  }

  // A name, or the names an array holds.
  std::vector<QPDFObjectHandle> names_in(QPDFObjectHandle o) {
    std::vector<QPDFObjectHandle> names;
    if (o.isName()) names.push_back(QPDFObjectHandle::newName(o.getName()));
    if (!o.isArray()) return names;
    Walk<char> w(*this);
    for (QPDFObjectHandle n : o.aitems()) {
      if (!w.spend()) break;
      if (n.isName()) names.push_back(QPDFObjectHandle::newName(n.getName()));
    }
    return names;
  }

  // The order shown in a layer panel: layers, nested lists, and labels (strings) as they are. A list
  // met again (inside itself, or from a second place) is left out there: the panel shows it once.
  std::vector<QPDFObjectHandle> order_of(QPDFObjectHandle list) {
    // A list to copy: its members go into out (a list of the copy), each list among them nesting
    // one deeper.
    struct Level {
      QPDFObjectHandle in, out;
      int depth = 0;
    };
    QPDFObjectHandle top = QPDFObjectHandle::newArray();
    Walk<Level> w(*this);
    w.push(list.getObjGen(), {list, top, 0});
    Level at;
    while (!w.cut() && w.next(at)) {
      for (QPDFObjectHandle o : at.in.aitems()) {
        if (!w.spend()) break;
        if (QPDFObjectHandle l = layer(o); l.isInitialized()) {
          at.out.appendItem(l);
        } else if (o.isString()) {
          at.out.appendItem(QPDFObjectHandle::newString(o.getStringValue()));
        } else if (o.isArray() && at.depth <= kOrderDepth && w.enter(o.getObjGen())) {
          QPDFObjectHandle copy = QPDFObjectHandle::newArray();
          at.out.appendItem(copy);
          w.push({o, copy, at.depth + 1});
        }
      }
    }
    return top.getArrayAsVector();
  }

  Impl& d_;
  ImportFile& f_;
  std::unordered_set<QPDFObjGen, pdfimpl::ObjGenHash> layers_;
  size_t left_ = pdfimpl::ObjectWalk<char>::kDefaultBudget;
  bool cut_ = false;
};

// Usage entries as the output writes them.
QPDFObjectHandle usage_array(const std::vector<Config::Usage>& usage) {
  QPDFObjectHandle as = QPDFObjectHandle::newArray();
  for (const Config::Usage& u : usage) {
    QPDFObjectHandle app = QPDFObjectHandle::newDictionary();
    app.replaceKey("/Event", u.event);
    app.replaceKey("/Category", u.category);
    app.replaceKey("/OCGs", array_of(u.ocgs));
    as.appendItem(app);
  }
  return as;
}

// Intents as the output writes them: one name, or all of them.
QPDFObjectHandle intent_value(const std::vector<std::string>& intents) {
  if (intents.size() == 1) return QPDFObjectHandle::newName(intents.front());
  QPDFObjectHandle all = QPDFObjectHandle::newArray();
  for (const std::string& n : intents) all.appendItem(QPDFObjectHandle::newName(n));
  return all;
}

// One alternate configuration as its file gives it.
QPDFObjectHandle alternate_dict(const Config& c) {
  QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
  if (c.name.isInitialized()) d.replaceKey("/Name", c.name);
  if (c.creator.isInitialized()) d.replaceKey("/Creator", c.creator);
  if (c.has_base) d.replaceKey("/BaseState", QPDFObjectHandle::newName(c.base));
  if (!c.on.empty()) d.replaceKey("/ON", array_of(c.on));
  if (!c.off.empty()) d.replaceKey("/OFF", array_of(c.off));
  if (!c.intent.empty()) d.replaceKey("/Intent", intent_value(c.intent));
  if (!c.usage.empty()) d.replaceKey("/AS", usage_array(c.usage));
  if (c.has_order) d.replaceKey("/Order", array_of(c.order));
  if (c.list_mode.isInitialized()) d.replaceKey("/ListMode", c.list_mode);
  if (!c.rbgroups.empty()) d.replaceKey("/RBGroups", array_of(c.rbgroups));
  if (!c.locked.empty()) d.replaceKey("/Locked", array_of(c.locked));
  return d;
}

}  // namespace

void PdfLib::Impl::carry_layers(ImportFile& f) {
  if (!layers_carried.insert(&f).second) return;
  // Most files have none: told from the bytes, without QPDF parsing the catalog's object stream.
  if (f.index && f.root.isIndirect() && pdfimpl::has_key(*f.index, f.root, "/OCProperties") == 0) return;
  layer_files.push_back(&f);
}

void PdfLib::Impl::build_layers() {
  layer_reading = {};
  if (!out) return;
  std::vector<FileConfig> configs;
  for (ImportFile* file : layer_files) {
    ImportFile& f = *file;
    FileConfig c;
    ConfigReader reader(*this, f);
    QPDFObjectHandle src;
    try {
      src = f.qpdf().getRoot().getKey("/OCProperties");
      QPDFObjectHandle src_ocgs = src.isDictionary() ? src.getKey("/OCGs") : QPDFObjectHandle();
      if (!src_ocgs.isArray()) continue;
      c.ocgs = reader.read_layers(src_ocgs);
      QPDFObjectHandle d = src.getKey("/D");
      c.d = reader.read(d.isDictionary() ? d : QPDFObjectHandle::newDictionary());
    } catch (const pdfimpl::Refusal&) {
      throw;  // the file changed under the job, or cannot be read at all: the job stops with why
    } catch (const std::exception&) {
      rethrow_out_of_memory();
      // A configuration that cannot be read leaves that file's layers as they are by default.
      if (c.ocgs.empty()) continue;
      c.d = Config();
    }
    try {
      for (QPDFObjectHandle alt : reader.members(src.getKey("/Configs"), true)) {
        if (reader.spent()) break;
        c.alternates.push_back(reader.read(alt));
      }
    } catch (const pdfimpl::Refusal&) {
      throw;
    } catch (const std::exception&) {
      rethrow_out_of_memory();
      // Those read stand; the one that could not be, and those after it, are left out.
    }
    layer_reading.items += reader.taken();
    layer_reading.cut = layer_reading.cut || reader.cut();
    configs.push_back(std::move(c));
  }
  QPDFObjectHandle root = out->getRoot();
  if (configs.empty()) {
    root.removeKey("/OCProperties");
    return;
  }
  // One base state for all: the files' own when they agree, else on, with the layers that a file
  // hides by its base state listed as off.
  std::string base = configs.front().d.base;
  bool any_base = false;
  for (const FileConfig& fc : configs) {
    if (fc.d.base != base) base = "/ON";
    any_base = any_base || fc.d.has_base;
  }
  std::vector<QPDFObjectHandle> ocgs, on, off, locked, order, rbgroups, alternates;
  // Usage entries of one event and categories merged, and intents, in the order they first appear.
  std::vector<Config::Usage> usage;
  std::unordered_map<std::string, size_t> usage_at;
  std::vector<std::string> intents;
  std::unordered_set<std::string> intent_seen;
  bool any_intent = false;
  QPDFObjectHandle name, creator, list_mode;
  for (const FileConfig& fc : configs) {
    const Config& c = fc.d;
    ocgs.insert(ocgs.end(), fc.ocgs.begin(), fc.ocgs.end());
    on.insert(on.end(), c.on.begin(), c.on.end());
    off.insert(off.end(), c.off.begin(), c.off.end());
    if (c.base == "/OFF" && base != "/OFF") {
      std::set<QPDFObjGen> listed;
      for (const QPDFObjectHandle& o : c.on) listed.insert(o.getObjGen());
      for (const QPDFObjectHandle& o : c.off) listed.insert(o.getObjGen());
      for (const QPDFObjectHandle& o : fc.ocgs)
        if (!listed.count(o.getObjGen())) off.push_back(o);
    }
    locked.insert(locked.end(), c.locked.begin(), c.locked.end());
    // A file that gives no order shows its layers in its list's order.
    const std::vector<QPDFObjectHandle>& shown = c.has_order ? c.order : fc.ocgs;
    order.insert(order.end(), shown.begin(), shown.end());
    rbgroups.insert(rbgroups.end(), c.rbgroups.begin(), c.rbgroups.end());
    for (const Config::Usage& u : c.usage) {
      auto [at, added] = usage_at.emplace(u.key, usage.size());
      if (added) usage.push_back(u);
      else usage[at->second].ocgs.insert(usage[at->second].ocgs.end(), u.ocgs.begin(), u.ocgs.end());
    }
    // A configuration without an intent is one for viewing.
    const std::vector<std::string> mine = c.intent.empty() ? std::vector<std::string>{"/View"} : c.intent;
    any_intent = any_intent || !c.intent.empty();
    for (const std::string& i : mine)
      if (intent_seen.insert(i).second) intents.push_back(i);
    if (!name.isInitialized()) name = c.name;
    if (!creator.isInitialized()) creator = c.creator;
    if (!list_mode.isInitialized()) list_mode = c.list_mode;
    for (const Config& alt : fc.alternates) alternates.push_back(alternate_dict(alt));
  }
  QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
  if (name.isInitialized()) d.replaceKey("/Name", name);
  if (creator.isInitialized()) d.replaceKey("/Creator", creator);
  if (any_base) d.replaceKey("/BaseState", QPDFObjectHandle::newName(base));
  if (!on.empty()) d.replaceKey("/ON", array_of(on));
  d.replaceKey("/OFF", array_of(off));
  // The intent the files agree on (a file without one views), else all of theirs.
  if (any_intent) d.replaceKey("/Intent", intent_value(intents));
  if (!usage.empty()) d.replaceKey("/AS", usage_array(usage));
  d.replaceKey("/Order", array_of(order));
  if (list_mode.isInitialized()) d.replaceKey("/ListMode", list_mode);
  if (!rbgroups.empty()) d.replaceKey("/RBGroups", array_of(rbgroups));
  if (!locked.empty()) d.replaceKey("/Locked", array_of(locked));
  QPDFObjectHandle oc = QPDFObjectHandle::newDictionary();
  oc.replaceKey("/OCGs", array_of(ocgs));
  oc.replaceKey("/D", d);
  if (!alternates.empty()) oc.replaceKey("/Configs", array_of(alternates));
  root.replaceKey("/OCProperties", oc);
}
