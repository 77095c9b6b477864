// The one way the layer walks an input's object graph (not for use outside shared/pdf/).
//
// A file may reuse an object by reference anywhere: an array that lists itself, a page tree node
// listed twice at every level, an action whose /Next leads back to it, a form that draws itself.
// Followed by recursion with a depth limit only, such a file of a kilobyte grows without bound (2^n
// paths through n shared levels) or overflows the stack. Every walk over input objects therefore
// goes through ObjectWalk: it works from a list rather than the call stack, enters each input object
// once (by its number), and stops once it has taken its budget of items, saying that it was cut.
// A walk that must read an object again where another branch reaches it (a page tree node listed
// twice lists its pages twice, as viewers show them) tells a loop by what it holds open instead
// (open, close): only an object met again below itself is one. Its budget bounds it all the same.
#pragma once

#include <qpdf/QPDFObjGen.hh>

#include <cstddef>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pdfimpl {

// Input objects by their number, in hashed sets and maps.
struct ObjGenHash {
  size_t operator()(QPDFObjGen og) const {
    return std::hash<long long>()((static_cast<long long>(og.getObj()) << 16) ^ og.getGen());
  }
};

// Item: what a walk keeps of a place it has still to look at (a value, where its copy goes, ...).
// Items are taken last in, first out; a walk that must keep an order builds each list's copy when
// it takes the list (its members in order), and pushes only what lies below.
template <class Item>
class ObjectWalk {
public:
  // The most items one walk takes: far more than any real file's structure, little enough that a
  // hostile file's walk ends in moments.
  static constexpr size_t kDefaultBudget = 1'000'000;

  explicit ObjectWalk(size_t budget = kDefaultBudget) : left_(budget) {}

  // Whether input object og is entered now: true the first time only. A value without a number
  // (a direct one, og 0 0) is no object of its own and is always entered.
  bool enter(QPDFObjGen og) { return !og.isIndirect() || entered_.insert(og).second; }
  bool entered(QPDFObjGen og) const { return og.isIndirect() && entered_.count(og) > 0; }

  // For walks that read an object again when another branch reaches it: whether og can be read
  // now, true (and og open) unless og is open already, being read above this place: met again
  // below itself, a loop to be cut there. close(og) when its reading ends. A value without a
  // number is never open. What was entered is told apart (enter, entered): an object entered
  // before and not open now is reached again through another branch.
  bool open(QPDFObjGen og) { return !og.isIndirect() || open_.insert(og).second; }
  void close(QPDFObjGen og) {
    if (og.isIndirect()) open_.erase(og);
  }

  // Counts n items taken; false (the walk cut) once the budget is spent.
  bool spend(size_t n = 1) {
    if (left_ < n) {
      left_ = 0;
      cut_ = true;
      return false;
    }
    left_ -= n;
    return true;
  }

  // Item to be looked at; false (nothing kept) once the budget is spent.
  bool push(Item item) {
    if (!spend()) return false;
    todo_.push_back(std::move(item));
    return true;
  }
  // The same for an item that stands for input object og: kept only the first time og is met.
  bool push(QPDFObjGen og, Item item) { return enter(og) && push(std::move(item)); }

  // The next item to look at; false when none is left.
  bool next(Item& item) {
    if (todo_.empty()) return false;
    item = std::move(todo_.back());
    todo_.pop_back();
    return true;
  }
  bool empty() const { return todo_.empty(); }

  // The budget ran out: what the walk found so far stands, the rest was not looked at.
  bool cut() const { return cut_; }
  size_t left() const { return left_; }

private:
  std::vector<Item> todo_;
  std::unordered_set<QPDFObjGen, ObjGenHash> entered_;
  std::unordered_set<QPDFObjGen, ObjGenHash> open_;
  size_t left_;
  bool cut_ = false;
};

}  // namespace pdfimpl
