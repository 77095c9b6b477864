// The reasons an input is refused with when it cannot be read (pdflib_open.cpp).
#pragma once

#include <QString>

namespace pdfimpl {

// The reason a file that cannot be read is refused with.
const QString& damaged_file();
// The reason given for an input page whose objects cannot be read or copied.
QString unreadable_page(int page);

}  // namespace pdfimpl
