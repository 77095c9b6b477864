// Content streams of the layer's own, compressed as they are made.
#include "shared/pdf/pdflib_impl.h"

#include <zlib.h>

namespace pdfimpl {

// QPDF compresses an uncompressed stream when writing with zlib's full-size tables, zeroing some
// 300 kB for every stream: on a sheet's few hundred bytes of content that costs more than the
// compression itself. Tables sized to the data compress it just as well for a fraction of the
// cost; a stream that arrives compressed is written as it is.
QPDFObjectHandle content_stream(QPDF& pdf, const std::string& data) {
  QPDFObjectHandle stream = pdf.newStream();
  int window_bits = 15, mem_level = 8;
  if (data.size() <= 4096) {
    window_bits = 12;
    mem_level = 4;
  } else if (data.size() <= 32768) {
    mem_level = 6;
  }
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, mem_level, Z_DEFAULT_STRATEGY) != Z_OK) {
    stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return stream;
  }
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  const size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) {
    stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return stream;
  }
  out.resize(written);
  stream.replaceStreamData(out, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
  return stream;
}

}  // namespace pdfimpl
