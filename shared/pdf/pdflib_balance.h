// What a page's content leaves open (pdflib_balance.cpp), and inline images' data passed over.
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <cstddef>
#include <string_view>

namespace pdfimpl {

// Past an inline image's data (p just after its ID operator): the data start after one white
// space and end at an EI that stands alone between white space and white space (or the end), as
// viewers find it; null where no EI ends them (pdflib_balance.cpp).
const char* past_image_data(const char* p, const char* end);
// Content data read on after what b has read (see ContentBalance).
void scan_content(std::string_view data, ContentBalance& b);
// A page's one content stream with more encoded data than this is not read for what it leaves
// open when something is drawn over the page: a form of it, which needs nothing of its content (a
// viewer restores the state a form's content leaves, and passes over a Q that closes more than it
// opened), costs the page less than inflating and scanning it, and adds little to its bytes. A
// smaller one is read, once, and the page keeps its own content.
inline constexpr size_t kLargestRead = size_t(16) << 10;
// Nor is one read on past this many decoded bytes (a few bytes of chained filters may stand for
// petabytes): a thousand times kLargestRead, more than such a stream of real content decodes to.
inline constexpr size_t kMostScanned = kLargestRead << 10;

}  // namespace pdfimpl
