// The data file of the text stamping window: tab-separated records, one per line, whose fields the
// writer stamps; and "Clear Data".
#include "modules/text/add_text/add_text.h"
#include "modules/text/add_text/add_text_layout.h"

#include "shared/controls/page_list.h"
#include "shared/file_types.h"
#include "shared/module1.h"
#include "shared/user_file.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStringDecoder>
#include <cmath>

namespace {

// Windows-1252 at 0x80..0x9F; the other bytes are Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Turns each byte into exactly one character, so it cannot fail and can serve as the last resort
// after UTF-8. Byte 0x85 reads table entry 5, 0x2026, while 0xE9 lies outside the table's range
// and becomes U+00E9.
QString from_cp1252(const QByteArray& bytes) {
  QString s;
  s.reserve(bytes.size());
  for (char ch : bytes) {
    // Plain char may be signed; without the cast a byte from 0x80 up could be negative and miss
    // the range test.
    const auto b = static_cast<unsigned char>(ch);
    s += (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
  }
  return s;
}

} // namespace

namespace add_text_layout {

// A byte-order mark decides for UTF-16; otherwise strict UTF-8 is tried before the single-byte
// fallback. On failure `reason` is set and `lines` is left as it came. Empty input succeeds with
// no lines.
bool decode_data_file(const QByteArray& raw, QStringList& lines, QString& reason) {
  QString text;
  const bool le16 = raw.startsWith("\xFF\xFE"), be16 = raw.startsWith("\xFE\xFF");
  if (le16 || be16) {
    QStringDecoder dec(be16 ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                       QStringConverter::Flag::Stateless);
    text = dec.decode(raw.mid(2));
    if (dec.hasError()) {
      reason = QStringLiteral("The file is not valid UTF-16 text.");
      return false;
    }
  } else {
    // Tested only once UTF-16 is ruled out, since plain ASCII letters in UTF-16 carry a zero byte
    // each.
    if (raw.contains('\0')) {
      reason = QStringLiteral("The file holds NUL bytes: it is not a text file.");
      return false;
    }
    const QByteArray body = raw.startsWith("\xEF\xBB\xBF") ? raw.mid(3) : raw;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    text = utf8.decode(body);
    // Not UTF-8: spreadsheet exports are often Windows-1252.
    if (utf8.hasError()) text = from_cp1252(body);
  }
  lines.clear();
  QString line;
  // CR, LF and CR LF each end one record, and blank lines inside the text stay as empty records:
  // "a\r\n\r\nb" gives "a", "" and "b".
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines << line;
      line.clear();
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line += c;
    }
  }
  // A final line end adds no record.
  if (!line.isEmpty()) lines << line;
  return true;
}

} // namespace add_text_layout

void add_text::data_file_Action() {
  // The loaded data goes only when a new file has been read whole.
  const QStringList chosen = Module1::choose_open_files(
      QString(), FileTypes1::text_filter() + QStringLiteral(";;All files (*)"), QString(), false);
  if (chosen.isEmpty()) {
    num_start->setFocus();
    return;
  }
  load_data_file(chosen.first());
}

bool add_text::load_data_file(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  QStringList lines;
  QString reason;
  QByteArray raw;
  // Decoding runs only after a successful read, so `reason` comes from the step that failed.
  const bool ok = read_user_file(path, &raw, &reason) && add_text_layout::decode_data_file(raw, lines, reason);
  if (!ok) {
    Module1::msgbox(QStringLiteral("Unable to read data file ") + name + QLatin1Char('\n') + reason);
    return false;
  }

  filedata = lines;
  // Stays empty unless a page column is set; then it gets one entry per record, at the same index
  // as in filedata.
  filepage.clear();
  field_label->hide();
  field->hide();
  field->setText(QString());
  // An empty file replaces the old records, but datacount, the quantity and the page choice keep
  // their values.
  if (filedata.isEmpty()) return true;

  datacount = int(filedata.size());
  pg_qty->setText(QString::number(datacount));
  pg_qty->show();
  pg_qty->setEnabled(true);

  const QStringList first = filedata.first().split(QLatin1Char('\t'));
  field_label->show();
  field->show();
  // With pages in column 1, the preset is the last column of the first record: "3\tAnn\tRed" gives
  // 3. Otherwise it is column 1.
  field->setText(d_page->text() == u"1" ? QString::number(first.size()) : QStringLiteral("1"));

  if (d_page->text().isEmpty()) {
    pg_no->setEnabled(true);
  } else {
    const double column = std::trunc(Module1::leading_number(d_page->text()));
    QString list;
    for (const QString& line : filedata) {
      const QStringList fields = line.split(QLatin1Char('\t'));
      QString f;
      // Columns count from 1. The range is checked on the double before the cast, so a huge number
      // cannot overflow the index; a record too short for the column yields an empty field.
      if (column >= 1 && column <= fields.size()) f = fields[qsizetype(column) - 1];
      if (!list.isEmpty()) list += QLatin1Char(',');
      list += f;
      filepage << add_text_layout::whole_number(f);
    }
    pg_no->setText(list);
    pg_no->setEnabled(false);
  }
  odd_even(3)->setChecked(true);
  prefix_text->setFocus();
  return true;
}

// Empties filedata and filepage together, as their entries pair up by index, and moves the page
// choice off member 3, which a load switches on.
void add_text::PushButton4_Action() {
  pg_qty->setText(QString());
  d_page->setText(QString());
  pg_no->setText(QString());
  field->setText(QString());
  filedata.clear();
  filepage.clear();
  odd_even(2)->setChecked(true);
}
