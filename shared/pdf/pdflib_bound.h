// Decodings bounded as they go: what a page's content or a stream may decode to at most.
#pragma once

#include <qpdf/Pipeline.hh>

#include <cstddef>
#include <stdexcept>

namespace pdfimpl {

// A page's content joined from its streams is bounded: a page can list one stream any number of
// times (a hundred thousand references to one stream make gigabytes from a file of kilobytes), and
// no real page draws anything near this much.
constexpr size_t kMostJoined = size_t(256) << 20;
// What stops a decoding at its bound (no memory ran out: see out_of_memory).
struct PastBound : std::runtime_error {
  PastBound() : std::runtime_error("data decoded past their bound") {}
};
// Passes on what a decoding gives, up to `most` bytes. Past them it stops the decoding that feeds
// it, as it goes (a few bytes of chained filters can stand for petabytes): it throws PastBound,
// which ends QPDF's filters and the layer's reading alike, and says so (over). What it passed is
// then only the data's start.
class DecodeBound : public Pipeline {
public:
  DecodeBound(Pipeline* next, size_t most) : Pipeline("decode bound", next), most_(most) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > most_ - seen_) {
      over_ = true;
      throw PastBound();
    }
    seen_ += len;
    if (Pipeline* next = getNext(true)) next->write(data, len);
  }
  void finish() override {
    if (Pipeline* next = getNext(true); next && !over_) next->finish();
  }
  bool over() const { return over_; }
  size_t seen() const { return seen_; }

private:
  size_t most_;
  size_t seen_ = 0;
  bool over_ = false;
};

}  // namespace pdfimpl
