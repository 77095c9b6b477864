// The scaling window's opening state and its handlers, as one table of typed texts and clicks and
// the ticks, visibility and texts they leave.
#include "scale_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "support/window_area.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

class ScaleWindow : public ScaleTest {
protected:
  QWidget* control(scale* w, const QString& name) {
    const std::map<QString, QWidget*> m = {
        {"s_width", w->s_width},       {"s_height", w->s_height},         {"p_width", w->p_width},
        {"p_height", w->p_height},     {"max", w->max},                   {"min", w->min},
        {"values", w->values},         {"Percentage", w->Percentage},     {"exact", w->exact_size},
        {"crop", w->crop_size},        {"stretch", w->stretch_size},      {"repeat", w->repeat_size},
        {"side", w->stretch_side},     {"fill", w->fill_color_picker},    {"fill_label", w->fill_label},
        {"pg_no", w->pg_no},           {"Label14", w->Label14},           {"Label16", w->Label16},
    };
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
  }
  // "name=text" sets a text, "+name" / "-name" ticks or unticks, "sides=n" chooses a page button.
  void act(scale* w, const QString& steps) {
    for (const QString& s : steps.split(' ', Qt::SkipEmptyParts)) {
      if (s.startsWith("sides=")) {
        w->sides(s.mid(6).toInt())->setChecked(true);
      } else if (s.startsWith('+') || s.startsWith('-')) {
        qobject_cast<QCheckBox*>(control(w, s.mid(1)))->setChecked(s.startsWith('+'));
      } else {
        const qsizetype eq = s.indexOf('=');
        qobject_cast<QLineEdit*>(control(w, s.left(eq)))->setText(s.mid(eq + 1).replace('_', ' '));
      }
    }
  }
  // "name+" ticked, "name-" unticked, "name:v" / ":h" shown or hidden, ":e" / ":d" enabled or not,
  // "name=text" the text (labels and fields). Returns the mismatches.
  QString check(scale* w, const QString& expected) {
    QStringList bad;
    for (const QString& e : expected.split(' ', Qt::SkipEmptyParts)) {
      const qsizetype eq = e.indexOf('=');
      const qsizetype colon = e.indexOf(':');
      if (eq > 0) {
        QWidget* c = control(w, e.left(eq));
        const QString text = qobject_cast<QLineEdit*>(c) ? qobject_cast<QLineEdit*>(c)->text()
                                                          : qobject_cast<QLabel*>(c)->text();
        if (text != e.mid(eq + 1)) bad << e + " (is " + text + ")";
      } else if (colon > 0) {
        QWidget* c = control(w, e.left(colon));
        const QChar f = e.at(colon + 1);
        const bool ok = f == 'v' ? c->isVisible() : f == 'h' ? !c->isVisible() : f == 'e' ? c->isEnabled() : !c->isEnabled();
        if (!ok) bad << e;
      } else {
        auto* b = qobject_cast<QCheckBox*>(control(w, e.chopped(1)));
        if (b->isChecked() != e.endsWith('+')) bad << e;
      }
    }
    return bad.join(", ");
  }
};

} // namespace

TEST_F(ScaleWindow, OpensInValueModeWithAllPages) {
  Module1::pref_unit = "in";
  scale* w = open();
  EXPECT_EQ(w->windowTitle(), "Scale Pages");
  EXPECT_EQ(own_area(w), QSize(900, 600));
  EXPECT_EQ(w->TabPanel1->tabText(0), "SCALE PAGES");
  EXPECT_EQ(w->action_button->text(), "Scale Pages");
  EXPECT_TRUE(w->script_button->isVisible());
  EXPECT_FALSE(w->progress->isVisible());
  EXPECT_FALSE(w->fill_col->isVisible());
  EXPECT_EQ(w->fill_col->text(), "0 0 0 0");
  EXPECT_EQ(w->pg_label->text(), "e.g. 1,5-10,12");
  EXPECT_TRUE(w->sides(0)->isChecked());
  EXPECT_GT(w->sides(0)->x(), w->sides(3)->x()) << "indices run right to left";
  EXPECT_EQ(check(w, "values+ Percentage- s_width:v p_width:h p_height:h exact:h crop:h stretch:v repeat:v "
                     "side:v Label14=in Label16=in fill:v"),
            "");
}

TEST_F(ScaleWindow, TypedTextsAndClicks) {
  struct Case {
    const char *steps, *expected;
  } cases[] = {
      // Units complete a length at once; "pt" is left as typed.
      {"s_width=8.5in", "s_width=215.90"},
      {"s_width=21cm", "s_width=210.00"},
      {"s_width=-5cm", "s_width=-50.00"},
      {"s_width=10_MM", "s_width=10.00"},
      {"s_width=mm", "s_width="},
      {"s_width=xmm", "s_width=0.00"},
      {"s_width=100pt", "s_width=100pt"},
      // Both sizes: exact ticked, the three fits and the fill shown, the one-side options hidden.
      {"s_width=210 s_height=297", "exact+ crop- exact:v crop:v stretch:v fill:v repeat:h side:h"},
      {"s_width=210 +crop s_height=297", "exact- crop+ fill:v"},
      {"s_width=_ s_height=5", "exact+"},
      // Width, then height emptied: fits unticked but shown, fill hidden, one-side options shown.
      {"s_width=210 s_height=297 s_height=", "exact- crop- exact:v stretch:v fill:h repeat:v side:v"},
      // Height, then width emptied: the fits and "Repeat to size" unticked and hidden.
      {"s_height=297 +repeat s_width=210 s_width=", "exact- exact:h stretch:h repeat- fill:h repeat:v side:v"},
      {"s_width=210 +repeat s_height=297 s_height=", "repeat-"},
      {"s_height=297 +repeat s_height=", "repeat+ repeat:h side:h"},
      {"s_width=210 s_height=297 s_width= s_height=", "exact- exact:h crop:h stretch:h fill:h repeat:h side:h"},
      // Largest and smallest page.
      {"s_width=210 s_height=297 +max", "min- s_width= s_width:d s_height:d exact+ exact:v repeat:h side:h"},
      {"+max +min", "max- min+ s_width:d"},
      {"s_width=210 +max -max", "s_width= s_width:e s_height:e exact- exact:h crop:h stretch:h"},
      // Value / Percentage.
      {"p_width=40 -values", "Percentage+ s_width:h p_width:v Label14=% Label16=% max- max:d min:d p_width=40"},
      {"+Percentage -Percentage", "values+ s_width:v p_width:h max:e Label14=mm"},
      {"+max +Percentage", "max- min- max:d"},
      {"+Percentage p_width=50", "exact- exact:h fill:h repeat:v side:v"},
      {"+Percentage p_width=50 p_height=20", "exact+ exact:v fill:v"},
      // Fit options exclude each other.
      {"s_width=1 s_height=1 +crop +exact", "crop- exact+ fill:v"},
      {"s_width=1 s_height=1 +stretch", "exact- stretch+ fill:h"},
      {"s_width=1 s_height=1 -exact", "exact- crop- stretch- fill:v"},
      {"s_width=1 +side +repeat", "side- repeat+"},
      {"s_width=1 +side s_height=2", "side- exact+"},
      // Page choice.
      {"sides=3", "pg_no=1 pg_no:e"},
      {"sides=3 pg_no=4-6 sides=2", "pg_no=Odd pg_no:d"},
  };
  for (const Case& c : cases) {
    scale* w = open();
    act(w, c.steps);
    EXPECT_EQ(check(w, c.expected), "") << c.steps;
    delete w;
  }
}

TEST_F(ScaleWindow, FillColourAndAHandPressOfScript) {
  scale* w = open();
  w->fill_color_picker->set_color("Blue");
  EXPECT_EQ(w->fill_col->text(), "1 1 0 0");
  // Outside a replay the visible SCRIPT button runs nothing on a list another window left.
  const QString in = pages("a.pdf", 300, 400);
  Module1::files = {in};
  w->s_width->setText("100");
  w->script_button->click();
  EXPECT_FALSE(QFile::exists(out(in)));
  EXPECT_TRUE(w->isVisible());
}
