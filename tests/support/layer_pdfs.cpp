/*
 * Builds one-page PDFs with two layers whose /OCProperties the caller writes out as text. The two
 * ready-made files differ only in that dictionary and in the objects appended for it to refer to.
 */
#include "support/layer_pdfs.h"

#include "support/pdf_fixtures.h"

QByteArray layered_page_pdf(const std::string& oc_properties, const std::vector<std::string>& more) {
  std::vector<std::string> objs = {
      "<</Type/Catalog/Pages 2 0 R/OCProperties" + oc_properties + ">>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources<</Properties<</L0 5 0 R/L1 6 0 R>>>>"
      "/Contents 4 0 R>>",
      stream("/OC /L0 BDC 1 0 0 rg 0 0 100 100 re f EMC\n/OC /L1 BDC 0 0 1 rg 100 0 100 100 re f EMC\n"),
      "<</Type/OCG/Name(Die line)>>",
      "<</Type/OCG/Name(Art)>>",
  };
  // A place in the list is an object number: six fixed objects come first, so more[0] is 7 0 R.
  // Another fixed object would shift each number the callers write.
  objs.insert(objs.end(), more.begin(), more.end());
  return raw_pdf(objs);
}

QByteArray self_listing_order_pdf() {
  return layered_page_pdf("<</OCGs[5 0 R 6 0 R]/D<</ON[5 0 R 6 0 R]/Order 7 0 R/RBGroups 8 0 R/Locked 9 0 R>>"
                          "/Configs[<</Name(Loop)/OFF[6 0 R]/Order 7 0 R>>]>>",
                          {"[(Layers) 5 0 R [6 0 R] 7 0 R 7 0 R]", "[8 0 R 8 0 R [5 0 R 6 0 R]]", "[5 0 R 9 0 R 9 0 R]"});
}

QByteArray many_usage_entries_pdf(int n) {
  std::string as, intent = "/View";
  as.reserve(static_cast<size_t>(n) * 48);
  for (int i = 1; i <= n; ++i) {
    as += "<</Event/Print/Category[/C" + std::to_string(i) + "]/OCGs[5 0 R]>>\n";
    // /View is the first intent, so n = 3 gives /View /I2 /I3.
    if (i > 1) intent += " /I" + std::to_string(i);
  }
  return layered_page_pdf("<</OCGs[5 0 R 6 0 R]/D<</ON[5 0 R 6 0 R]/Intent[" + intent + "]/AS[" + as + "]>>>>");
}
