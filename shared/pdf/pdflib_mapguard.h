// Inputs read where they are mapped, watched for a cut under the job (pdflib_mapguard.cpp).
#pragma once

#include <atomic>
#include <cstddef>

namespace pdfimpl {

// A mapped input watched for reads past an end another program cut it to (pdflib_mapguard.cpp):
// such a read gives zeros, and the flag given tells that it happened (until it is unwatched).
const std::atomic<bool>* watch_mapping(const void* at, size_t size);
void unwatch_mapping(const void* at);

}  // namespace pdfimpl
