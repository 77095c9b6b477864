#include "app/main_menu.h"

#include "app/app_info.h"
#include "app/pdf_object.h"
#include "shared/system_fonts.h"
#include "shared/module1.h"
#include "shared/output_file.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QTabWidget>

namespace {

// The start PDF goes to a temporary file first, so an interrupted write never leaves a broken one.
void write_start_pdf(const QString& path) {
  write_file_safely(path, QByteArray::fromHex(Module1::startpdf.toLatin1()));
}

} // namespace

void main_menu::Event_Open() {
  Module1::copyright = QStringLiteral("Copyright \u00A9 2026 The VORANTE authors");
  copyright_label_->setText(Module1::copyright);
  Module1::build_type.clear();
  Module1::actual_product_name = QStringLiteral("VORANTE");
  Module1::actual_product_version = App::version_text();
  setWindowTitle(App::window_title(Module1::actual_product_name, Module1::actual_product_version,
                                   Module1::build_type, App::StageCode));
  menu_panel_->setTabText(0, windowTitle());

  const QString support = Module1::support_folder();
  if (!QFileInfo(support).isDir()) QDir().mkpath(support);
  if (!QFileInfo(support).isDir()) {
    Module1::msgbox(QStringLiteral("Unable to install application."));
    install_failed_ = true;
    close();
    return;
  }

  const QDir dir(support);
  Module1::defaults_folder = dir.filePath(QStringLiteral("defaults.txt"));
  Module1::pref_folder = dir.filePath(QStringLiteral("pref.txt"));
  Module1::album_desc_folder = dir.filePath(QStringLiteral("album_desc.txt"));
  Module1::plate_desc_folder = dir.filePath(QStringLiteral("plate_desc.txt"));
  Module1::opa_pref_folder = dir.filePath(QStringLiteral("opa_pref.txt"));
  Module1::crop_folder = dir.filePath(QStringLiteral("crop.txt"));
  Module1::scripts_folder = dir.filePath(QStringLiteral("scripts"));
  Module1::album_formats_folder = dir.filePath(QStringLiteral("album_format.txt"));
  Module1::start_pdf_folder = dir.filePath(QStringLiteral("start_pdfo.pdf"));

  if (!QFileInfo::exists(Module1::start_pdf_folder)) write_start_pdf(Module1::start_pdf_folder);
  if (!QFileInfo::exists(Module1::scripts_folder)) dir.mkdir(QStringLiteral("scripts"));

  Module1::openwindows.clear();

  Module1::default_font.clear();
  Module1::default_style.clear();
  Module1::default_size = 0;
  Module1::scan_defaults();

  // Made here, before the window shows, so that no job can find it missing.
  create_pdf_object(Module1::start_pdf_folder);

  read_preferences();
  fill_unit_menu();

  Module1::filters = {QStringLiteral("FlateDecode"), QStringLiteral("ASCIIHexDecode"),
                      QStringLiteral("ASCII85Decode"), QStringLiteral("LZWDecode")};
  do_variant();
  Module1::run_mode.clear();
  fill_fonts();
}

void main_menu::fill_unit_menu() {
  Module1::unit_array = {QStringLiteral("mm"), QStringLiteral("in"), QStringLiteral("cm"), QStringLiteral("pt")};
  {
    const QSignalBlocker block(unit_menu_);
    unit_menu_->clear();
    unit_menu_->addItems(Module1::unit_array);
    unit_menu_->setCurrentIndex(-1);
  }
  unit_menu_->setCurrentIndex(Module1::unit_array.indexOf(Module1::pref_unit));
}

void main_menu::fill_fonts() {
  Module1::fonts = system_font_families();
  Module1::font_types.clear();
  // Each look-up asks fontconfig for the font's whole fallback list: one the layer was found to
  // draw is not looked up again.
  bool layer_draws_default = false;
  if (Module1::default_font.isEmpty()) {
    for (const char* candidate : {"Helvetica", "Arial", "Courier"}) {
      if (pdf_layer_has_font(QString::fromLatin1(candidate))) {
        Module1::default_font = QString::fromLatin1(candidate);
        layer_draws_default = true;
        break;
      }
    }
    if (Module1::default_font.isEmpty() && !Module1::fonts.isEmpty()) Module1::default_font = Module1::fonts.first();
  }
  // A default font that the PDF layer draws under its own name (Helvetica through its metric twin,
  // say) is offered in the font menus too; otherwise the first menu that shows the default would
  // replace it with whatever font happens to come first.
  if (!Module1::default_font.isEmpty() && !Module1::fonts.contains(Module1::default_font, Qt::CaseInsensitive) &&
      (layer_draws_default || pdf_layer_has_font(Module1::default_font))) {
    qsizetype at = 0;
    while (at < Module1::fonts.size() && Module1::fonts[at].compare(Module1::default_font, Qt::CaseInsensitive) < 0) ++at;
    Module1::fonts.insert(at, Module1::default_font);
  }
  Module1::font_types = {QStringLiteral("Normal"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                         QStringLiteral("BoldItalic")};
  if (Module1::default_style.isEmpty()) Module1::default_style = Module1::font_types.first();
  if (Module1::default_size == 0) Module1::default_size = 10;
}
