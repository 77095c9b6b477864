// The output's page list. Each place in it is one slot that holds the page's whole state, in
// whichever form the page is in: a record of the input page it copies (written from the input's
// bytes), an object of the output (a page the layer made, a copy drawn on or made whole), its
// dictionary held as text once finished (its object given up for the next page), or deleted. The
// slot makes every change of form itself, and the writer's number for the page is the slot's from
// the moment one is handed out, whatever form the page takes after that. A job over a long
// document holds a slot of some bytes a page, and objects only for the pages it is working on.
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_write.h"

#include <climits>
#include <stdexcept>

using Impl = PdfLib::Impl;
using Form = Impl::PageSlot::Form;

size_t Impl::PageList::place_of(uint32_t i, size_t hint) const {
  if (hint < order_.size() && order_[hint] == i) return hint;
  for (size_t k = 0; k < order_.size(); ++k)
    if (order_[k] == i) return k;
  return order_.size();
}

void Impl::PageList::insert(size_t place, uint32_t i) {
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(std::min(place, order_.size())), i);
}

namespace {

uint32_t next_index(size_t count) {
  // A page is known by its slot's index: far more pages than any job makes.
  if (count >= static_cast<size_t>(Impl::kNoSlot) - 1) throw std::length_error("too many pages");
  return static_cast<uint32_t>(count);
}

}  // namespace

QPDFObjectHandle Impl::PageList::take_object(uint32_t i) {
  QPDFObjectHandle page;
  if (spare_.empty()) {
    page = d_->out->makeIndirectObject(QPDFObjectHandle::newDictionary());
  } else {
    page = spare_.back();
    spare_.pop_back();
  }
  by_object_[page.getObjGen()] = i;
  return page;
}

void Impl::PageList::give_object(uint32_t i, QPDFObjectHandle dict) {
  PageSlot& s = slots_[i];
  s.form = Form::kObject;
  s.object = take_object(i);
  for (auto& [key, value] : dict.getDictAsMap()) s.object.replaceKey(key, value);
}

uint32_t Impl::PageList::add_new(QPDFObjectHandle dict) {
  const uint32_t i = next_index(slots_.size());
  slots_.emplace_back();
  give_object(i, dict);
  return i;
}

uint32_t Impl::PageList::add_light() {
  const uint32_t i = next_index(slots_.size());
  slots_.emplace_back();
  slots_.back().form = Form::kObject;
  slots_.back().object = take_object(i);
  return i;
}

uint32_t Impl::PageList::add_copy(Source s, QPDFObjectHandle dict) {
  const uint32_t i = next_index(slots_.size());
  const size_t pages = s.file->pages.size();
  std::vector<int>& copies = copies_[s.file];
  if (copies.empty()) copies.resize(pages);
  s.copy = copies[static_cast<size_t>(s.page)]++;
  slots_.emplace_back();
  PageSlot& slot = slots_.back();
  slot.source = s;
  if (dict.isInitialized()) give_object(i, dict);
  else slot.form = Form::kRecord;
  // The copies of an input page in the order they were made: references to the page lead to the
  // first one still in the list.
  std::vector<FirstCopy>& first = first_[s.file];
  if (first.empty()) first.resize(pages);
  FirstCopy& head = first[static_cast<size_t>(s.page)];
  if (head.slot == kNoSlot) {
    head = FirstCopy{i, s.copy};
    return i;
  }
  uint32_t* at = &head.slot;
  while (*at != kNoSlot) at = &slots_[*at].next_copy;
  *at = i;
  return i;
}

QPDFObjectHandle Impl::PageList::object(uint32_t i) {
  PageSlot& s = slots_[i];
  // The open page held as its boxes and resources: asked for, it gets its dictionary.
  if (d_->light.on && i == d_->open_slot) d_->light_to_object();
  switch (s.form) {
    case Form::kObject:
      return s.object;
    case Form::kDeleted:
      throw std::logic_error("a deleted page has no object");
    case Form::kRecord:
      give_object(i, QPDFObjectHandle::newDictionary());
      return s.object;
    case Form::kPacked:
      break;
  }
  // A finished page made objects again, to be changed or read: its text refers to the output's
  // objects by their numbers in the document, and to streams in the file by their numbers there.
  if (s.packed == kNoSlot) throw std::logic_error("a finished page's text is gone");  // only once written
  const PackedText p = std::move(packed_[s.packed]);
  drop_text(i);
  give_object(i, QPDFObjectHandle::parse(d_->out.get(), std::string(packed_rest(p)), "finished page"));
  QPDFObjectHandle page = s.object;
  auto item = [&](const ContentRef& r) {
    if (r.written) return d_->stand_for_written(r.written);
    if (r.object) return d_->out->getObject(r.object, 0);
    return QPDFObjectHandle::newNull();
  };
  if (p.contents_kind == PackedText::kOneStream) {
    page.replaceKey("/Contents", item(p.contents.front()));
  } else if (p.contents_kind == PackedText::kArray) {
    std::vector<QPDFObjectHandle> items;
    for (const ContentRef& r : p.contents) items.push_back(item(r));
    page.replaceKey("/Contents", QPDFObjectHandle::newArray(items));
  }
  return page;
}

namespace {

// What a finished page refers to its content by: a stream already in the file by its number there
// (what stood for it given up, to serve the next page), else its object.
Impl::ContentRef content_ref(Impl& d, QPDFObjectHandle h, std::vector<QPDFObjectHandle>& given_up) {
  Impl::ContentRef r;
  if (!h.isIndirect()) return r;  // anything but a reference draws nothing: null
  auto written = d.written_stand_ins.find(h.getObjGen());
  if (written != d.written_stand_ins.end()) {
    r.written = written->second;
    given_up.push_back(h);
  } else {
    r.object = h.getObjectID();
  }
  return r;
}

}  // namespace

void Impl::PageList::pack(uint32_t i, int written_contents) {
  PageSlot& s = slots_[i];
  if (s.form != Form::kObject) return;
  QPDFObjectHandle page = s.object;
  const std::map<std::string, QPDFObjectHandle> items = page.getDictAsMap();
  PackedText p;
  // /Contents apart: a stream already in the file is referred to by its number there, and what
  // stood for it serves the next page.
  std::vector<QPDFObjectHandle> given_up;
  auto ref = [&](QPDFObjectHandle h) { return content_ref(*d_, h, given_up); };
  bool contents_apart = true;
  if (written_contents) {
    p.contents.push_back(ContentRef{written_contents, 0});
    p.contents_kind = PackedText::kOneStream;
  } else if (auto c = items.find("/Contents"); c != items.end() && !QPDFObjectHandle(c->second).isDirectNull()) {
    QPDFObjectHandle value = c->second;
    if (value.isIndirect()) {
      p.contents.push_back(ref(value));
      p.contents_kind = PackedText::kOneStream;
    } else if (value.isArray()) {
      for (QPDFObjectHandle item : value.getArrayAsVector()) p.contents.push_back(ref(item));
      p.contents_kind = PackedText::kArray;
    } else {
      contents_apart = false;  // no stream at all: kept in the text as it is
    }
  }
  // Every object of the output has generation 0: referred to in the text by its number.
  std::string text = "<<";
  for (auto& [key, value] : items) {
    if (value.isDirectNull() || (key == "/Contents" && (contents_apart || written_contents))) continue;
    pdfimpl::put_name(text, key);
    if (SharedValues::Held* held = key == "/Group" ? d_->page_groups.of(value) : nullptr) {
      if (held->written.empty()) pdfimpl::put_object_text(value, held->written);
      text += held->written;
    } else {
      pdfimpl::put_object_text(value, text);
    }
  }
  text += ">>";
  for (QPDFObjectHandle h : given_up) d_->give_up_written(h);
  // Nothing of the page stays in its object, which the next page that needs one takes.
  for (auto& [key, value] : items) page.removeKey(key);
  keep_packed(i, std::move(text), std::move(p));
}

void Impl::PageList::pack_light(uint32_t i, const std::string& rest, int written_contents, QPDFObjectHandle contents) {
  PageSlot& s = slots_[i];
  if (s.form != Form::kObject) return;
  PackedText p;
  std::vector<QPDFObjectHandle> given_up;
  p.contents.push_back(written_contents ? ContentRef{written_contents, 0} : content_ref(*d_, contents, given_up));
  p.contents_kind = PackedText::kOneStream;
  for (QPDFObjectHandle h : given_up) d_->give_up_written(h);
  // The shared text the sheet before took, without a copy of it.
  const bool shared = takes_last_rest(rest, p);
  keep_packed(i, shared ? std::string() : rest, std::move(p));
}

void Impl::PageList::keep_packed(uint32_t i, std::string text, PackedText p) {
  PageSlot& s = slots_[i];
  // The rest is mostly that of the page before (the same boxes and resources): held once.
  if (p.rest == kNoSlot && !takes_last_rest(text, p)) {
    uint32_t known = rests_.find(text);
    if (!known && rests_.size() < 4096) {
      known = static_cast<uint32_t>(rests_.size()) + 1;
      rests_.add(text, known);
    }
    if (known) p.rest = last_rest_ = known - 1;
    else p.text = std::move(text);
  }
  p.contents.shrink_to_fit();
  QPDFObjectHandle page = s.object;
  by_object_.erase(page.getObjGen());
  spare_.push_back(page);
  s.object = QPDFObjectHandle();
  if (free_packed_.empty()) {
    if (packed_.size() >= static_cast<size_t>(kNoSlot) - 1) throw std::length_error("too many pages");
    s.packed = static_cast<uint32_t>(packed_.size());
    packed_.push_back(std::move(p));
  } else {
    s.packed = free_packed_.back();
    free_packed_.pop_back();
    packed_[s.packed] = std::move(p);
  }
  s.form = Form::kPacked;
}

void Impl::PageList::drop_text(uint32_t i) {
  PageSlot& s = slots_[i];
  if (s.packed == kNoSlot) return;
  packed_[s.packed] = PackedText();
  free_packed_.push_back(s.packed);
  s.packed = kNoSlot;
}

void Impl::PageList::unlink_copy(uint32_t i) {
  PageSlot& s = slots_[i];
  if (!s.is_copy()) return;
  auto f = first_.find(s.source.file);
  if (f == first_.end() || static_cast<size_t>(s.source.page) >= f->second.size()) return;
  FirstCopy& head = f->second[static_cast<size_t>(s.source.page)];
  uint32_t* at = &head.slot;
  while (*at != kNoSlot && *at != i) at = &slots_[*at].next_copy;
  if (*at == i) *at = s.next_copy;
  if (head.slot != kNoSlot) head.copy = slots_[head.slot].source.copy;
  s.next_copy = kNoSlot;
}

void Impl::PageList::discard(uint32_t i) {
  PageSlot& s = slots_[i];
  unlink_copy(i);
  if (s.form == Form::kObject) {
    for (const std::string& key : s.object.getKeys()) s.object.removeKey(key);
    by_object_.erase(s.object.getObjGen());
    spare_.push_back(s.object);
  }
  s.object = QPDFObjectHandle();
  drop_text(i);
  s.form = Form::kDeleted;
}

void Impl::PageList::erase(size_t place) {
  const uint32_t i = order_[place];
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(place));
  discard(i);
}

uint32_t Impl::PageList::slot_of(QPDFObjGen og) const {
  auto it = by_object_.find(og);
  return it == by_object_.end() ? kNoSlot : it->second;
}

QPDFObjectHandle Impl::PageList::ref(uint32_t i) {
  if (slots_[i].form == Form::kObject) return slots_[i].object;
  QPDFObjectHandle& alias = aliases_[i];
  if (!alias.isInitialized()) {
    alias = d_->out->makeIndirectObject(QPDFObjectHandle::newDictionary());
    by_object_[alias.getObjGen()] = i;
  }
  return alias;
}

const std::vector<Impl::PageList::FirstCopy>* Impl::PageList::firsts(const ImportFile* f) const {
  if (f != last_file_.file || !last_file_.first) {
    auto it = first_.find(f);
    if (it == first_.end()) return nullptr;  // none yet: not kept, a copy may come
    last_file_.file = f;
    last_file_.first = &it->second;  // stays where it is: the map's values are never moved
  }
  return last_file_.first;
}

uint32_t Impl::PageList::first_copy(const ImportFile* f, int page) const {
  const std::vector<FirstCopy>* first = firsts(f);
  if (!first || page < 0 || static_cast<size_t>(page) >= first->size()) return kNoSlot;
  return (*first)[static_cast<size_t>(page)].slot;
}

uint32_t Impl::PageList::copy_in_pass(const ImportFile* f, int page, int copy) const {
  const std::vector<FirstCopy>* first = firsts(f);
  if (!first || page < 0 || static_cast<size_t>(page) >= first->size()) return kNoSlot;
  const FirstCopy head = (*first)[static_cast<size_t>(page)];
  if (head.slot == kNoSlot || head.copy == copy) return head.slot;
  for (uint32_t at = slots_[head.slot].next_copy; at != kNoSlot; at = slots_[at].next_copy)
    if (slots_[at].source.copy == copy) return at;
  return head.slot;
}

std::vector<int> Impl::PageList::numbers() const {
  std::vector<int> v;
  v.reserve(slots_.size());
  for (const PageSlot& s : slots_) v.push_back(s.number);
  return v;
}

void Impl::PageList::restore_numbers(const std::vector<int>& numbers) {
  for (size_t k = 0; k < slots_.size(); ++k) slots_[k].number = k < numbers.size() ? numbers[k] : 0;
}
