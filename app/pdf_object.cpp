#include "app/pdf_object.h"

#include "shared/module1.h"

#include <QFontDatabase>

void create_pdf_object(const QString& start_pdf) {
  Q_UNUSED(start_pdf);
}

bool pdf_layer_has_font(const QString& family) {
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}
