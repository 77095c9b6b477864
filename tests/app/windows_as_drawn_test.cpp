// Every window the program lists, as it opens and in the states that show more of its controls:
// each caption shows whole (its text, wrapped where the label wraps, fits its control and lies inside
// the control's parent) and no control stands where nothing placed it.
#include "app/listed_windows.h"
#include "modules/imposition/centre_pin/centre_pin.h"
#include "modules/pages/resize/resize.h"
#include "shared/controls/measure.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>

#include <functional>

namespace {

// Where a label draws its text, in its parent's coordinates.
QRect drawn_text(const QLabel* l) {
  const QRect area = l->contentsRect();
  const int flags = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
  const QSize need = l->fontMetrics().boundingRect(QRect(0, 0, area.width(), 100000), flags, l->text()).size();
  return QStyle::alignedRect(l->layoutDirection(), l->alignment(), need, area).translated(l->pos());
}

// One line per caption cut off or control left unplaced in `window`; empty when it is drawn whole.
QStringList faults_as_drawn(QWidget* window) {
  QStringList out;
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (l->text().isEmpty() || !l->isVisibleTo(window)) continue;
    const QRect text = drawn_text(l);
    const QRect own = l->contentsRect().translated(l->pos());
    if (!own.contains(text) || !l->parentWidget()->rect().contains(text))
      out << QStringLiteral("label \"%1\": text %2x%3 in %4x%5 at %6,%7 of a %8x%9 parent")
                 .arg(l->text())
                 .arg(text.width())
                 .arg(text.height())
                 .arg(own.width())
                 .arg(own.height())
                 .arg(l->x())
                 .arg(l->y())
                 .arg(l->parentWidget()->width())
                 .arg(l->parentWidget()->height());
  }
  // Check boxes and radio buttons: caption and indicator.
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (b->text().isEmpty() || !b->isVisibleTo(window)) continue;
    if (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b)) continue;
    if (b->sizeHint().width() > b->width())
      out << QStringLiteral("box \"%1\": needs %2, has %3").arg(b->text()).arg(b->sizeHint().width()).arg(b->width());
  }
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->isWindow() || !w->isVisibleTo(window)) continue;
    if (!w->testAttribute(Qt::WA_Moved) && !w->testAttribute(Qt::WA_Resized))
      out << QStringLiteral("unplaced %1 \"%2\" on %3")
                 .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                      QString::fromLatin1(w->parentWidget()->metaObject()->className()));
  }
  return out;
}

class WindowsAsDrawn : public ListedWindowsTest {
protected:
  // Opens the named window from the list, lets `act` set it up, and gives its faults.
  QStringList faults_of(const QString& name, const std::function<void(QWidget*)>& act = {}) {
    QStringList found;
    while_open(name, [&](QWidget* w) {
      if (act) act(w);
      QApplication::processEvents();
      found = faults_as_drawn(w);
    });
    return found;
  }
};

TEST_F(WindowsAsDrawn, EveryListedWindowShowsEachCaptionWholeAndNothingUnplaced) {
  for (const QString& name : window_registry::names()) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(faults_of(name).join("\n").toStdString(), "");
  }
}

// States that show controls the opening keeps hidden.
TEST_F(WindowsAsDrawn, StatesThatShowMoreControlsAreDrawnWhole) {
  struct Case {
    const char* window;
    const char* state;
    std::function<void(QWidget*)> act;
  } cases[] = {
      {"resize", "set size, selected pages",
       [](QWidget* w) {
         auto* r = qobject_cast<resize*>(w);
         r->set_size->setChecked(true);
         r->sides(3)->setChecked(true);
       }},
      {"resize", "bleed", [](QWidget* w) { qobject_cast<resize*>(w)->as_bleed->setChecked(true); }},
      {"centre_pin", "sections with a marker", [](QWidget* w) { qobject_cast<centre_pin*>(w)->sec_pages->setText("8"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + ": " + c.state);
    EXPECT_EQ(faults_of(c.window, c.act).join("\n").toStdString(), "");
  }
}

// The section marker's "Width" stands clear of its field, as every caption of that window does.
TEST_F(WindowsAsDrawn, SectionMarkerWidthCaptionClearsItsField) {
  int gap = -1000;
  faults_of("centre_pin", [&gap](QWidget* w) {
    auto* c = qobject_cast<centre_pin*>(w);
    c->sec_pages->setText("8");
    QApplication::processEvents();
    ASSERT_TRUE(c->Label17->isVisible() && c->sm_width->isVisible());
    ASSERT_EQ(c->Label17->parentWidget(), c->sm_width->parentWidget());
    gap = c->sm_width->x() - (drawn_text(c->Label17).right() + 1);
  });
  EXPECT_GE(gap, 4);
}

}  // namespace
