// Optional content: a page may draw on layers that its file hides, or shows on screen only (a die
// line "view on, print off", set for printing through the configuration's usage application). The
// output takes each file's layers and its default configuration whole, every reference in it led to
// the output's copy of the same layer; the files of one output are merged so that each file's
// layers keep the states their own file gives them.
#include "shared/pdf/pdflib_impl.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using Impl = PdfLib::Impl;

namespace {

// A name's value, or "" when o is no name.
std::string name_of(QPDFObjectHandle o) { return o.isName() ? o.getName() : std::string(); }

// One file's default configuration, its layers as the output's.
struct FileConfig {
  std::vector<QPDFObjectHandle> ocgs;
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

QPDFObjectHandle array_of(const std::vector<QPDFObjectHandle>& items) { return QPDFObjectHandle::newArray(items); }

}  // namespace

void PdfLib::Impl::carry_layers(ImportFile& f) {
  if (!layers_carried.insert(&f).second) return;
  // Most files have none: told from the bytes, without QPDF parsing the catalog's object stream.
  if (f.index && f.root.isIndirect() && pdfimpl::has_key(*f.index, f.root, "/OCProperties") == 0) return;
  layer_files.push_back(&f);
}

void PdfLib::Impl::build_layers() {
  if (!out) return;
  std::vector<FileConfig> configs;
  for (ImportFile* file : layer_files) {
    ImportFile& f = *file;
    FileConfig c;
    try {
      QPDFObjectHandle src = f.qpdf().getRoot().getKey("/OCProperties");
      QPDFObjectHandle src_ocgs = src.isDictionary() ? src.getKey("/OCGs") : QPDFObjectHandle();
      if (!src_ocgs.isArray()) continue;
      // Layers are plain dictionaries; anything else the configuration names is left out.
      std::set<QPDFObjGen> layers;
      for (QPDFObjectHandle o : src_ocgs.aitems()) {
        if (!o.isIndirect() || !o.isDictionary() || !layers.insert(o.getObjGen()).second) continue;
        QPDFObjectHandle copy = import_object(f, o);
        if (!copy.isDictionary() && !is_stand_in(copy)) continue;
        c.ocgs.push_back(copy);
      }
      auto layer = [&](QPDFObjectHandle o) {
        return o.isIndirect() && layers.count(o.getObjGen()) ? import_object(f, o) : QPDFObjectHandle();
      };
      auto layer_list = [&](QPDFObjectHandle list) {
        std::vector<QPDFObjectHandle> items;
        if (list.isArray())
          for (QPDFObjectHandle o : list.aitems())
            if (QPDFObjectHandle l = layer(o); l.isInitialized()) items.push_back(l);
        return items;
      };
      QPDFObjectHandle d = src.getKey("/D");
      if (!d.isDictionary()) d = QPDFObjectHandle::newDictionary();
      const std::string base = name_of(d.getKey("/BaseState"));
      if (base == "/ON" || base == "/OFF" || base == "/Unchanged") {
        c.base = base;
        c.has_base = true;
      }
      c.on = layer_list(d.getKey("/ON"));
      c.off = layer_list(d.getKey("/OFF"));
      c.locked = layer_list(d.getKey("/Locked"));
      // The order shown in a layer panel: layers, nested lists, and labels (strings) as they are.
      std::function<QPDFObjectHandle(QPDFObjectHandle, int)> order_item = [&](QPDFObjectHandle o, int depth) {
        if (QPDFObjectHandle l = layer(o); l.isInitialized()) return l;
        if (o.isString()) return QPDFObjectHandle::newString(o.getStringValue());
        if (!o.isArray() || depth > 32) return QPDFObjectHandle();
        std::vector<QPDFObjectHandle> items;
        for (QPDFObjectHandle i : o.aitems())
          if (QPDFObjectHandle m = order_item(i, depth + 1); m.isInitialized()) items.push_back(m);
        return array_of(items);
      };
      QPDFObjectHandle order = d.getKey("/Order");
      if (order.isArray()) {
        c.has_order = true;
        for (QPDFObjectHandle o : order.aitems())
          if (QPDFObjectHandle m = order_item(o, 0); m.isInitialized()) c.order.push_back(m);
      }
      QPDFObjectHandle groups = d.getKey("/RBGroups");
      if (groups.isArray())
        for (QPDFObjectHandle g : groups.aitems())
          if (std::vector<QPDFObjectHandle> items = layer_list(g); !items.empty()) c.rbgroups.push_back(array_of(items));
      QPDFObjectHandle as = d.getKey("/AS");
      if (as.isArray()) {
        for (QPDFObjectHandle u : as.aitems()) {
          if (!u.isDictionary() || !u.getKey("/Event").isName()) continue;
          FileConfig::Usage usage;
          usage.event = QPDFObjectHandle::newName(u.getKey("/Event").getName());
          QPDFObjectHandle cat = u.getKey("/Category");
          std::vector<QPDFObjectHandle> names;
          if (cat.isName()) names.push_back(cat);
          if (cat.isArray())
            for (QPDFObjectHandle n : cat.aitems())
              if (n.isName()) names.push_back(QPDFObjectHandle::newName(n.getName()));
          if (names.empty()) continue;
          usage.category = cat.isName() ? QPDFObjectHandle::newName(cat.getName()) : array_of(names);
          usage.key = usage.event.getName();
          for (QPDFObjectHandle n : names) usage.key += n.getName();
          usage.ocgs = layer_list(u.getKey("/OCGs"));
          c.usage.push_back(std::move(usage));
        }
      }
      QPDFObjectHandle intent = d.getKey("/Intent");
      if (intent.isName()) c.intent.push_back(intent.getName());
      if (intent.isArray())
        for (QPDFObjectHandle n : intent.aitems())
          if (n.isName()) c.intent.push_back(n.getName());
      if (d.getKey("/Name").isString()) c.name = QPDFObjectHandle::newString(d.getKey("/Name").getStringValue());
      if (d.getKey("/Creator").isString())
        c.creator = QPDFObjectHandle::newString(d.getKey("/Creator").getStringValue());
      if (d.getKey("/ListMode").isName()) c.list_mode = QPDFObjectHandle::newName(d.getKey("/ListMode").getName());
    } catch (const std::exception&) {
      // A configuration that cannot be read leaves that file's layers as they are by default.
      if (c.ocgs.empty()) continue;
      FileConfig plain;
      plain.ocgs = c.ocgs;
      c = plain;
    }
    configs.push_back(std::move(c));
  }
  QPDFObjectHandle root = out->getRoot();
  if (configs.empty()) {
    root.removeKey("/OCProperties");
    return;
  }
  // One base state for all: the files' own when they agree, else on, with the layers that a file
  // hides by its base state listed as off.
  std::string base = configs.front().base;
  bool any_base = false;
  for (const FileConfig& c : configs) {
    if (c.base != base) base = "/ON";
    any_base = any_base || c.has_base;
  }
  std::vector<QPDFObjectHandle> ocgs, on, off, locked, order, rbgroups;
  std::vector<FileConfig::Usage> usage;
  std::vector<std::string> intents;
  bool any_intent = false;
  QPDFObjectHandle name, creator, list_mode;
  for (const FileConfig& c : configs) {
    ocgs.insert(ocgs.end(), c.ocgs.begin(), c.ocgs.end());
    on.insert(on.end(), c.on.begin(), c.on.end());
    off.insert(off.end(), c.off.begin(), c.off.end());
    if (c.base == "/OFF" && base != "/OFF") {
      std::set<QPDFObjGen> listed;
      for (const QPDFObjectHandle& o : c.on) listed.insert(o.getObjGen());
      for (const QPDFObjectHandle& o : c.off) listed.insert(o.getObjGen());
      for (const QPDFObjectHandle& o : c.ocgs)
        if (!listed.count(o.getObjGen())) off.push_back(o);
    }
    locked.insert(locked.end(), c.locked.begin(), c.locked.end());
    // A file that gives no order shows its layers in its list's order.
    const std::vector<QPDFObjectHandle>& shown = c.has_order ? c.order : c.ocgs;
    order.insert(order.end(), shown.begin(), shown.end());
    rbgroups.insert(rbgroups.end(), c.rbgroups.begin(), c.rbgroups.end());
    for (const FileConfig::Usage& u : c.usage) {
      auto same = std::find_if(usage.begin(), usage.end(), [&](const FileConfig::Usage& x) { return x.key == u.key; });
      if (same == usage.end()) usage.push_back(u);
      else same->ocgs.insert(same->ocgs.end(), u.ocgs.begin(), u.ocgs.end());
    }
    // A configuration without an intent is one for viewing.
    const std::vector<std::string> mine = c.intent.empty() ? std::vector<std::string>{"/View"} : c.intent;
    any_intent = any_intent || !c.intent.empty();
    for (const std::string& i : mine)
      if (std::find(intents.begin(), intents.end(), i) == intents.end()) intents.push_back(i);
    if (!name.isInitialized()) name = c.name;
    if (!creator.isInitialized()) creator = c.creator;
    if (!list_mode.isInitialized()) list_mode = c.list_mode;
  }
  QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
  if (name.isInitialized()) d.replaceKey("/Name", name);
  if (creator.isInitialized()) d.replaceKey("/Creator", creator);
  if (any_base) d.replaceKey("/BaseState", QPDFObjectHandle::newName(base));
  if (!on.empty()) d.replaceKey("/ON", array_of(on));
  d.replaceKey("/OFF", array_of(off));
  // The intent the files agree on (a file without one views), else all of theirs.
  if (any_intent) {
    if (intents.size() == 1) {
      d.replaceKey("/Intent", QPDFObjectHandle::newName(intents.front()));
    } else {
      QPDFObjectHandle all = QPDFObjectHandle::newArray();
      for (const std::string& n : intents) all.appendItem(QPDFObjectHandle::newName(n));
      d.replaceKey("/Intent", all);
    }
  }
  if (!usage.empty()) {
    QPDFObjectHandle as = QPDFObjectHandle::newArray();
    for (const FileConfig::Usage& u : usage) {
      QPDFObjectHandle app = QPDFObjectHandle::newDictionary();
      app.replaceKey("/Event", u.event);
      app.replaceKey("/Category", u.category);
      app.replaceKey("/OCGs", array_of(u.ocgs));
      as.appendItem(app);
    }
    d.replaceKey("/AS", as);
  }
  d.replaceKey("/Order", array_of(order));
  if (list_mode.isInitialized()) d.replaceKey("/ListMode", list_mode);
  if (!rbgroups.empty()) d.replaceKey("/RBGroups", array_of(rbgroups));
  if (!locked.empty()) d.replaceKey("/Locked", array_of(locked));
  QPDFObjectHandle oc = QPDFObjectHandle::newDictionary();
  oc.replaceKey("/OCGs", array_of(ocgs));
  oc.replaceKey("/D", d);
  root.replaceKey("/OCProperties", oc);
}
