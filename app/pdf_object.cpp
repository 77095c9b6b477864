#include "app/pdf_object.h"

#include "shared/system_fonts.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"


void create_pdf_object(const QString& start_pdf) {
  if (Module1::pdfo) return;  // one object for the whole run, never replaced
  Module1::pdfo = new PdfLib;
  // A missing or unreadable start PDF leaves the object without an import file; jobs open their own.
  Module1::pdfo->OpenImportFile(start_pdf, 0, QString());
}

bool pdf_layer_has_font(const QString& family) {
  if (Module1::pdfo && Module1::pdfo->HasFont(family)) return true;
  // A family installed under exactly that name is usable whatever the layer says.
  return system_font_families().contains(family, Qt::CaseInsensitive);
}
