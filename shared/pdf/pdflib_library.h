// Libraries the layer opens the first time a file or a line needs them rather than links: a
// library linked in is looked through for every symbol the program binds as it starts, which a job
// that needs none of it should not pay for. Internal to shared/pdf/.
#pragma once

#include <dlfcn.h>

#include <initializer_list>
#include <type_traits>

namespace pdfimpl {

// The first of `names` that opens, its symbols kept to the layer (they bind nothing else) and open
// for the rest of the process; null where none does. own_first: the library's symbols looked up in
// its own scope first (a large C library whose thousands of calls to its own functions would each
// be looked for through every library the program loaded before it).
inline void* open_library(std::initializer_list<const char*> names, bool own_first = false) {
#if defined(__SANITIZE_ADDRESS__)
  own_first = false;  // the sanitizer's runtime refuses such a library (its calls must reach it)
#endif
  for (const char* name : names)
    if (void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL | (own_first ? RTLD_DEEPBIND : 0))) return lib;
  return nullptr;
}

// `f` pointed at the function `name` of `lib`; false where the library lacks it.
template <typename F>
bool bind_function(void* lib, F& f, const char* name) {
  static_assert(std::is_pointer_v<F>);
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

}  // namespace pdfimpl
