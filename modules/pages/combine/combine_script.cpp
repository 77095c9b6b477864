// The combining window's script step "combine": the options, and while constant files are marked
// the list itself ("name^path" for a constant file, "^^" for a slot the replay fills with the
// run's next file, joined by "@").
#include "modules/pages/combine/combine.h"

#include "shared/module1.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <utility>

namespace {

constexpr QChar kEsc(0x1B);

// Inside an entry "@" and "^" separate; a name or path holding them is escaped as the step codec
// escapes its own separators: ESC "a" for "@", ESC "c" for "^", ESC "e" for ESC.
QString escape_entry_part(const QString& s) {
  QString out;
  for (const QChar c : s) {
    if (c == u'@') out += QString(kEsc) + u'a';
    else if (c == u'^') out += QString(kEsc) + u'c';
    else if (c == kEsc) out += QString(kEsc) + u'e';
    else out += c;
  }
  return out;
}

QString unescape_entry_part(const QString& s) {
  if (!s.contains(kEsc)) return s;
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != kEsc || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const QChar n = s[i + 1];
    if (n == u'a') out += u'@';
    else if (n == u'c') out += u'^';
    else if (n == u'e') out += kEsc;
    else {
      out += s[i];
      out += n;
    }
    ++i;
  }
  return out;
}

} // namespace

namespace {

std::pair<const char*, QCheckBox*> box_entry(const char* key, QCheckBox* box) { return {key, box}; }

} // namespace

void combine::write_script() {
  QList<script_step::item> items;
  items.append({QStringLiteral("name_sort"), Module1::one_zero(name_sort->isChecked())});
  if (file_count > 0) {
    QStringList entries;
    for (const QString& e : file_names) {
      if (e == QLatin1String("^^")) {
        entries << e;
        continue;
      }
      // "name^path" as the job driver noted it; the name never holds "^" unescaped here.
      const qsizetype at = e.indexOf(u'^');
      entries << escape_entry_part(e.left(at)) + u'^' + escape_entry_part(e.mid(at + 1));
    }
    items.append({QStringLiteral("file_list"), entries.join(u'@')});
  }
  const std::pair<const char*, QCheckBox*> boxes[] = {
      box_entry("add_blank", add_blank),     box_entry("odd_even", odd_even),   box_entry("back_ground", back_ground),
      box_entry("fore_ground", fore_ground), box_entry("last_pdf", last_pdf),   box_entry("join_hor", join_hor),
      box_entry("join_ver", join_ver),       box_entry("left_side", left_side), box_entry("right_side", right_side),
      box_entry("top_side", top_side),       box_entry("bottom_side", bottom_side),
      box_entry("last_insert", last_insert),
  };
  for (const auto& [key, box] : boxes) items.append({QString::fromLatin1(key), Module1::one_zero(box->isChecked())});
  items.append({QStringLiteral("after"), after->text()});
  items.append({QStringLiteral("last_replace"), Module1::one_zero(last_replace->isChecked())});
  items.append({QStringLiteral("replace_page"), replace_page->text()});
  script_step::write_step(QStringLiteral("combine"), items, false);
}

void combine::load_script() {
  file_list->clear();
  const std::pair<const char*, QCheckBox*> boxes[] = {
      box_entry("name_sort", name_sort),     box_entry("add_blank", add_blank),
      box_entry("odd_even", odd_even),       box_entry("back_ground", back_ground),
      box_entry("fore_ground", fore_ground), box_entry("last_pdf", last_pdf),
      box_entry("join_hor", join_hor),       box_entry("join_ver", join_ver),
      box_entry("left_side", left_side),     box_entry("right_side", right_side),
      box_entry("top_side", top_side),       box_entry("bottom_side", bottom_side),
      box_entry("last_insert", last_insert), box_entry("last_replace", last_replace),
  };
  QStringList keys;
  for (const auto& [key, box] : boxes) keys << QString::fromLatin1(key);
  keys << QStringLiteral("after") << QStringLiteral("replace_page") << QStringLiteral("file_list");

  // The run's files fill the slots in order; entries without a file (left so by an earlier step) are passed over.
  QStringList run_files;
  for (const QString& f : Module1::files)
    if (!f.isEmpty()) run_files << f;
  int position = 0;

  for (const script_step::item& it : script_step::read_parameters(keys)) {
    if (it.key == QLatin1String("after")) {
      after->setText(it.value);
    } else if (it.key == QLatin1String("replace_page")) {
      replace_page->setText(it.value);
    } else if (it.key == QLatin1String("file_list")) {
      for (const QString& entry : it.value.split(u'@')) {
        const qsizetype at = entry.indexOf(u'^');
        const QString name = at < 0 ? entry : entry.left(at);
        if (!name.isEmpty()) {
          QString path = at < 0 ? QString() : entry.mid(at + 1);
          const qsizetype second = path.indexOf(u'^');
          if (second >= 0) path.truncate(second);
          add_row(unescape_entry_part(name), unescape_entry_part(path));
        } else if (position < run_files.size()) {
          add_file_row(run_files[position++]);
        }
        // A slot past the run's last file is left out.
      }
    } else {
      for (const auto& [key, box] : boxes) {
        if (it.key == QLatin1String(key)) {
          box->setChecked(Module1::true_false(it.value));
          box->update();
        }
      }
    }
  }
  while (position < run_files.size()) add_file_row(run_files[position++]);
  if (name_sort->isChecked()) sort_rows();
}
