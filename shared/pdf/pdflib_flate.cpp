// Compression of the layer's own data: content streams as they are made, and what the writer packs.
#include "shared/pdf/pdflib_impl.h"

#include <zlib.h>

namespace pdfimpl {

namespace {

// zlib's state, made once for each size of tables and reset for each stream: setting it up zeroes
// tens to hundreds of kilobytes, more than compressing a sheet's few hundred bytes costs. A reset
// state compresses exactly as a new one.
struct Deflater {
  z_stream z{};
  bool ready = false;
  Deflater(int window_bits, int mem_level)
      : ready(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, mem_level, Z_DEFAULT_STRATEGY) == Z_OK) {}
  ~Deflater() {
    if (ready) deflateEnd(&z);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool run(const char* data, size_t size, std::string& out) {
    if (!ready || deflateReset(&z) != Z_OK) return false;
    out.resize(deflateBound(&z, static_cast<uLong>(size)));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    return rc == Z_STREAM_END;
  }
};

}  // namespace

bool deflate_full(const char* data, size_t size, std::string& out) {
  static Deflater full(15, 8);
  return full.run(data, size, out);
}

// QPDF compresses an uncompressed stream when writing with zlib's full-size tables, zeroing some
// 300 kB for every stream: on a sheet's few hundred bytes of content that costs more than the
// compression itself. Tables sized to the data compress it just as well for a fraction of the
// cost; a stream that arrives compressed is written as it is.
bool deflate_sized(const char* data, size_t size, std::string& out) {
  static Deflater small(12, 4), middle(15, 6);
  if (size <= 4096) return small.run(data, size, out);
  if (size <= 32768) return middle.run(data, size, out);
  return deflate_full(data, size, out);
}

// Content of under 128 bytes (a sheet that places a page or two) is kept as it is: compressed it
// would save a few bytes, fewer than naming its filter takes, at some microseconds a stream.
QPDFObjectHandle content_stream(QPDF& pdf, const std::string& data) {
  QPDFObjectHandle stream = pdf.newStream();
  std::string packed;
  if (data.size() < kSmallestCompressed || !deflate_sized(data.data(), data.size(), packed)) {
    stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return stream;
  }
  stream.replaceStreamData(packed, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
  return stream;
}

}  // namespace pdfimpl
