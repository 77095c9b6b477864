// The program's shared state and shared functions. Every window, writer and script step
// reads and writes these globals directly; they live as long as the program.
#pragma once

#include <QString>
#include <QStringList>
#include <QList>
#include <QTextStream>
#include <QFile>
#include <memory>

class PdfLib;
class QDate;

namespace Module1 {

// A text stream together with the file it reads or writes (script files stay open across windows).
struct ScriptStream {
  std::unique_ptr<QFile> file;
  std::unique_ptr<QTextStream> stream;
  bool is_open() const { return file && file->isOpen(); }
  void close();
};

// ---- Job and window state
extern QStringList files;            // file items are absolute paths
extern PdfLib* pdfo;
extern QStringList openwindows;
extern bool wait;

// ---- Script state
extern QString run_mode;             // "" interactive, "n" recording, "r" replaying
extern QString script_name;
extern ScriptStream script_file;     // replay (input)
extern ScriptStream script_file_out; // recording (output)
extern QStringList script_key;
extern QStringList script_var;
extern QStringList script_temp;      // the main window's save/recall steps
extern QString base_file;
extern QString scripts_folder;

// ---- Preferences
extern QString pref_unit;
extern double size_tol;
extern bool view_imposed;
extern QString start_units;
extern double start_tol;
extern bool start_view_imposed;
extern bool pref_change;
extern QStringList unit_array;

// ---- Fonts and the global setting lists
extern QStringList fonts;
extern QStringList font_types;
extern QString default_font;
extern QString default_style;
extern qint64 default_size;
extern QStringList default_group_name;
extern QStringList default_group_val;
extern QStringList default_plate_name;
extern QStringList default_plate_val;

// ---- Identity and support-folder file items
extern QString actual_product_name;
extern QString actual_product_version;
extern QString build_type;
extern QString copyright;
extern QString defaults_folder;
extern QString pref_folder;
extern QString start_pdf_folder;
extern QString plate_desc_folder;
extern QString album_desc_folder;
extern QString album_formats_folder;
extern QString opa_pref_folder;
extern QString crop_folder;

// ---- The start PDF as upper-case hexadecimal text
extern const QString startpdf;

// ---- Dialog hand-over values
extern QString cmyk;
extern QString get_input_text;
extern QString user_input;
extern QString var_text_template;
extern QString var_text_title;

// ---- Work lists of the folder removal
extern QStringList mf;
extern QStringList md;

// ---- Per-file margin lists of the resizing module (never filled)
extern QList<double> pdf_left, pdf_right, pdf_top, pdf_bottom;
extern QStringList pdf_align;
extern QStringList ali_array;
extern QString pdf_name;

// ---- Written, never read
extern QString delimiter;
extern QStringList filters;
extern bool filter_warning;

// ---- Numbers (C locale only)
// The decimal number at the start of a text (optional sign, digits, optional fraction); 0 when none.
double leading_number(const QString& text);
// "-0.00"-style fixed formatting with n decimals; never "-0.00" for a zero value.
QString format_fixed(double value, int decimals);
// The plain form: shortest decimal text of a number (no exponent, no trailing zeros).
QString format_plain(double value);

// ---- Lengths
double round_decimal(double x, qint64 n);
QString mm(double millimetres);
QString smm(double millimetres);
QString points(double value);
QString spoints(double value);
double pref_units(double pts);
QString pref_units_string(double pts);
QString convert_units(const QString& text);
QString convert_unitsd(const QString& text, qint64 n);

// ---- Text, date and script values
QString one_zero(bool value);
bool true_false(const QString& value);
QString decode_desc(const QString& text);
QString linefeed(const QString& text);
QStringList split_line(const QString& text);
QString replicate(const QString& text, qint64 count);
QString current_date_string();
QString date_string(const QDate& date);   // a date as current_date_string writes it (dd-MM-yyyy)

// ---- Page lists, numerals, arithmetic
QString get_page_list(const QString& selection, qint64 page_count);
QString roman(qint64 number, const QString& case_text);
double sin_deg(double degrees);
double cos_deg(double degrees);
qint64 lcm(qint64 a, qint64 b);

// ---- Prompts (all user interaction goes through these; tests script them, see shared/prompter.h)
void msgbox(const QString& text);
bool confirm(const QString& question);
bool clarification(const QString& question);
QStringList choose_open_files(const QString& title, const QString& name_filter,
                              const QString& start_folder, bool multiple);
QString choose_save_file(const QString& title, const QString& name_filter, const QString& suggested_path);
QString choose_folder(const QString& title, const QString& start_folder);
void open_document(const QString& path);

// ---- Folders
bool del_folder(const QString& folder);
void get_folder_list(const QString& folder);

// ---- Defaults file
void scan_defaults();

// ---- Drawing through the PDF object
// The program's one PDF object: made at start-up, or here on first use (jobs run without the main window in tests).
PdfLib& pdf_object();
// Frees the program's PDF object at exit (before the application object goes), so that nothing it
// holds is reported as leaked.
void free_pdf_object();
void cmyk_strip(double x, double y, double angle, double margin);
void page_rotate(int angle, double w, double h);

// ---- Support locations
QString support_folder();   // <user data folder>/VORANTE
QString desktop_folder();   // the desktop, else the home folder

} // namespace Module1
