/*
 * Turns short text scripts into widget changes, and widget state back into short text, so that a
 * test case can be one row of strings. The driver and the checker both split their script at
 * blanks, find controls through the same name table and read underscores in text as blanks.
 * Actions run in order, each on the state the earlier ones left; a check changes nothing and
 * gathers its mismatches into one string. What a token may do depends on the class its control
 * casts to.
 */
#include "centre_pin_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/frame/unit_label.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

// The table is built anew from the window's members on each call, so no pointer outlives its
// window. A control needs a row here before a script can name it.
QWidget* centre_pin_control(centre_pin* w, const QString& name) {
  const std::pair<const char*, QWidget*> table[] = {
      {"sec_pages", w->sec_pages},       {"custom_sec", w->custom_sec},     {"min_pages", w->min_pages},
      {"odd_sec_no", w->odd_sec_no},     {"Label13", w->Label13},           {"Label23", w->Label23},
      {"Label17", w->Label17},           {"sec_mark", w->sec_mark},         {"sm_width", w->sm_width},
      {"scut_color_picker", w->scut_color_picker}, {"scut_color", w->scut_color},
      {"cut_color_picker", w->cut_color_picker},   {"cut_color", w->cut_color},
      {"ecut_color_picker", w->ecut_color_picker}, {"ecut_color", w->ecut_color},
      {"last_rotate", w->last_rotate},   {"before_last", w->before_last},   {"add_blanks", w->add_blanks},
      {"cut_marks", w->cut_marks},       {"ecut_marks", w->ecut_marks},     {"extra", w->extra},
      {"bleed", w->bleed},               {"centre_bleed", w->centre_bleed}, {"thick", w->thick},
      {"creep_scale", w->creep_scale},   {"desc", w->desc},                 {"hor0", w->hor(0)},
      {"hor1", w->hor(1)},               {"unit3", w->unit_label(3)},
  };
  for (const auto& [key, widget] : table)
    if (name == QLatin1String(key)) return widget;
  // Callers pass this straight to qobject_cast, which maps null to null: an unknown name fails the
  // assertion in an action and shows as "?" in a check.
  return nullptr;
}

namespace {

QString blanks(QString s) { return s.replace(u'_', u' '); }

}  // namespace

void centre_pin_act(centre_pin* w, const QString& actions) {
  for (const QString& a : actions.split(u' ', Qt::SkipEmptyParts)) {
    // The layout words carry no operator, so they are taken first; further down "Hor" would be
    // read as a box named "Ho".
    if (a == QLatin1String("Hor") || a == QLatin1String("Ver")) {
      w->hor(a == QLatin1String("Hor") ? 0 : 1)->setChecked(true);
      continue;
    }
    const qsizetype eq = a.indexOf(u'='), lt = a.indexOf(u'<'), hash = a.indexOf(u'#');
    // Comparing with 0 demands a name before the operator. "=" wins over "<", so typed text cannot
    // contain "=".
    if (eq > 0 || lt > 0) {
      const qsizetype at = eq > 0 ? eq : lt;
      auto* f = qobject_cast<QLineEdit*>(centre_pin_control(w, a.left(at)));
      // A failed ASSERT returns from this function alone: the remaining actions are skipped, but
      // the calling test goes on.
      ASSERT_NE(f, nullptr) << a.toStdString();
      const QString text = blanks(a.mid(at + 1));
      if (eq > 0) {
        f->setText(text);
      } else {
        // Each keystroke adds a character to what the field holds (after its own conversions).
        for (const QChar ch : text) f->setText(f->text() + ch);
      }
    } else if (hash > 0) {
      auto* p = qobject_cast<color_picker*>(centre_pin_control(w, a.left(hash)));
      ASSERT_NE(p, nullptr) << a.toStdString();
      p->setCurrentIndex(a.mid(hash + 1).toInt());
    } else {
      auto* b = qobject_cast<QCheckBox*>(centre_pin_control(w, a.chopped(1)));
      ASSERT_NE(b, nullptr) << a.toStdString();
      b->setChecked(a.endsWith(u'+'));
    }
  }
}

QString centre_pin_check(centre_pin* w, const QString& expected) {
  QString errors;
  for (const QString& token : expected.split(u' ', Qt::SkipEmptyParts)) {
    const qsizetype colon = token.indexOf(u':'), eq = token.indexOf(u'=');
    // A colon ahead of the first "=" selects the text comparison, so the wanted text may itself
    // hold "=": "desc:a=b" wants "a=b".
    if (colon > 0 && (eq < 0 || colon < eq)) {
      const QString name = token.left(colon), want = blanks(token.mid(colon + 1));
      QWidget* c = centre_pin_control(w, name);
      QString got = QStringLiteral("?");
      if (auto* e = qobject_cast<QLineEdit*>(c)) got = e->text();
      else if (auto* l = qobject_cast<QLabel*>(c)) got = l->text();
      else if (auto* p = qobject_cast<color_picker*>(c)) got = p->currentText();
      if (got != want) errors += name + QStringLiteral(": wanted '") + want + QStringLiteral("' got '") + got + "' ";
      continue;
    }
    const QString name = token.left(eq), flags = token.mid(eq + 1);
    QWidget* c = centre_pin_control(w, name);
    QString actual = QStringLiteral("?");
    if (c) {
      actual.clear();
      if (auto* b = qobject_cast<QAbstractButton*>(c); b && b->isCheckable()) actual += b->isChecked() ? u'+' : u'-';
      actual += c->isEnabled() ? u'e' : u'd';
      actual += c->isVisible() ? u'v' : u'h';
      if (auto* e = qobject_cast<QLineEdit*>(c); e && e->text().isEmpty()) actual += u'0';
    }
    // Flags may stand in any order, and state that is not asked for passes unnoticed: "-h" accepts
    // "-dh" as well as "-eh".
    for (const QChar f : flags) {
      if (!actual.contains(f)) {
        errors += name + QStringLiteral(": wanted ") + flags + QStringLiteral(" got ") + actual + u' ';
        break;
      }
    }
  }
  return errors;
}
