// The document's identity: an output that keeps a document (its pages copied whole, drawn on or
// not, blank pages added) keeps its information dictionary and its XMP metadata as they came, so
// that the two still agree (a PDF/X file's /GTS_PDFXVersion and /Trapped, the title and author).
// An output that places pages is a new document and claims none of it. Both are read only here,
// when the output is written.
#include "shared/pdf/pdflib_impl.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <string>

void PdfLib::Impl::carry_identity() {
  if (!out) return;
  QPDFObjectHandle trailer = out->getTrailer();
  trailer.removeKey("/Info");
  out->getRoot().removeKey("/Metadata");
  if (!identity_file || places_pages) return;
  ImportFile& f = *identity_file;
  // What is not there to copy (a damaged object, one of another kind) is left out: the pages are
  // what the job makes.
  try {
    QPDFObjGen info;
    QPDFObjectHandle direct;
    if (f.info_sure) {
      info = f.info_dict;
    } else {
      QPDFObjectHandle i = f.qpdf().getTrailer().getKey("/Info");
      if (i.isIndirect()) info = i.getObjGen();
      else if (i.isDictionary()) direct = i;  // not as the standard writes it, but readable
    }
    if (info.getObj() > 0) {
      bool stream = false;
      QPDFObjectHandle v = input_value(f, info, &stream);
      if (v.isDictionary() && !stream) trailer.replaceKey("/Info", stand_in(f, info));
    } else if (direct.isInitialized()) {
      trailer.replaceKey("/Info", out->makeIndirectObject(import_object(f, direct)));
    }
  } catch (const pdfimpl::Refusal&) {
    throw;
  } catch (const std::exception&) {
  }
  try {
    QPDFObjGen xmp;
    static const std::string_view keys[] = {"/Metadata"};
    std::string at[1];
    if (f.index && f.root.isIndirect() && pdfimpl::raw_values(*f.index, f.root, keys, at, 1)) {
      if (!at[0].empty()) pdfimpl::raw_reference(at[0], xmp);
    } else {
      QPDFObjectHandle m = f.qpdf().getRoot().getKey("/Metadata");
      if (m.isIndirect()) xmp = m.getObjGen();
    }
    if (xmp.getObj() > 0) {
      StreamBytes bytes;
      std::string held;
      const char* data = nullptr;
      size_t size = 0;
      if (stream_bytes(f, xmp, bytes) && read_bytes(bytes, held, data, size))
        out->getRoot().replaceKey("/Metadata", stand_in(f, xmp));
    }
  } catch (const pdfimpl::Refusal&) {
    throw;
  } catch (const std::exception&) {
  }
}
