/*
 * Fills the global settings lists and reads or drives widgets named in compact strings.
 * check_control_states and click_boxes split such a string at spaces and look up each name through
 * the caller's ControlFinder. States come from control_state, whose letters are compared with the
 * wanted ones.
 */
#include "support/control_states.h"

#include "shared/module1.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

namespace {

// Names and values must grow together, since a block belongs to the name at the same index. Lines
// x and y under A become A:x and A:y, joined by a carriage return.
void add_setting(QStringList& names, QStringList& values, const QString& name, const QStringList& lines) {
  names << name;
  QStringList block;
  for (const QString& l : lines) block << name + ":" + l;
  values << block.join('\r');
}

}  // namespace

void add_sheet(const QString& name, const QStringList& lines) {
  add_setting(Module1::default_group_name, Module1::default_group_val, name, lines);
}

void add_plate(const QString& name, const QStringList& lines) {
  add_setting(Module1::default_plate_name, Module1::default_plate_val, name, lines);
}

QString control_state(QWidget* c) {
  if (!c) return QStringLiteral("?");
  QString s;
  if (auto* b = qobject_cast<QCheckBox*>(c)) {
    s += b->isChecked() ? u'+' : u'-';
    s += b->isEnabled() ? u'e' : u'd';
    s += b->isVisible() ? u'v' : u'h';
  } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
    s += e->isEnabled() ? u'e' : u'd';
    if (e->text().isEmpty()) s += u'0';
  }
  return s;
}

QString check_control_states(const ControlFinder& find, const QString& expected) {
  QString errors;
  for (const QString& token : expected.split(u' ', Qt::SkipEmptyParts)) {
    const QString name = token.section(u'=', 0, 0);
    const QString flags = token.section(u'=', 1);
    const QString actual = control_state(find(name));
    for (const QChar f : flags) {
      // Order does not matter, and a flag of ? matches a missing control.
      if (!actual.contains(f)) {
        errors += name + QStringLiteral(": wanted ") + flags + QStringLiteral(" got ") + actual + u' ';
        break;
      }
    }
  }
  return errors;
}

void click_boxes(const ControlFinder& find, const QString& clicks) {
  for (const QString& c : clicks.split(u' ', Qt::SkipEmptyParts)) {
    auto* b = qobject_cast<QCheckBox*>(find(c.chopped(1)));
    // A missing box ends the loop here, so later clicks are not made.
    ASSERT_NE(b, nullptr) << c.toStdString();
    b->setChecked(c.endsWith(u'+'));
  }
}
