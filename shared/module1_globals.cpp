#include "shared/module1.h"
#include "shared/pdf/pdflib.h"

namespace Module1 {

void ScriptStream::close() {
  if (stream) stream->flush();
  stream.reset();
  if (file) file->close();
  file.reset();
}

QStringList files;
PdfLib* pdfo = nullptr;
QStringList openwindows;
bool wait = false;

QString run_mode;
QString script_name;
ScriptStream script_file;
ScriptStream script_file_out;
QStringList script_key;
QStringList script_var;
QStringList script_temp;
QString base_file;
QString scripts_folder;

QString pref_unit;
double size_tol = 0;
bool view_imposed = false;
QString start_units;
double start_tol = 0;
bool start_view_imposed = false;
bool pref_change = false;
QStringList unit_array;

QStringList fonts;
QStringList font_types;
QString default_font;
QString default_style;
qint64 default_size = 0;
QStringList default_group_name;
QStringList default_group_val;
QStringList default_plate_name;
QStringList default_plate_val;

QString actual_product_name;
QString actual_product_version;
QString build_type;
QString copyright;
QString defaults_folder;
QString pref_folder;
QString start_pdf_folder;
QString plate_desc_folder;
QString album_desc_folder;
QString album_formats_folder;
QString opa_pref_folder;
QString crop_folder;

QString cmyk;
QString get_input_text;
QString user_input;
QString var_text_template;
QString var_text_title;

QStringList mf;
QStringList md;

QList<double> pdf_left, pdf_right, pdf_top, pdf_bottom;
QStringList pdf_align;
QStringList ali_array;
QString pdf_name;

QString delimiter;
QStringList filters;
bool filter_warning = false;

} // namespace Module1
