// The extraction job: one operation per listed file with its message, the step chain, the
// "page" script step and the opening of the result.
#include "modules/pages/page/page.h"

#include "modules/pages/page/page_order.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/script_step.h"
#include "shared/script_mode.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using script_mode::mode_is;

struct operation {
  const char* mode;     // get_select_pages' letter; "" for the split and the separation
  const char* success;  // after the input's name
  const char* failure;  // before the input's name
};

const operation kOperations[9] = {
    {"s", " created with selected pages.", "Unable to select pages in "},
    {"e", " created with even pages.", "Unable to extract Even pages in "},
    {"o", " created with odd pages.", "Unable to extract Odd pages in "},
    {"r", " created with pages in reverse order.", "Unable to reverse pages in "},
    {"i", " created with interleaved pages.", "Unable to interleave pages in "},
    {"d", " created with pages deleted.", "Unable to delete pages in "},
    {"", "", "Unable to split pages in "},
    {"c", " created with re-ordered pages.", "Unable to re-order pages in calendar format in "},
    {"", " separated into B&W and Color pages.", "Unable to  separate B&W and Color pages in "},
};


} // namespace

void page::do_action() {
  if (ex_index < 0 || ex_index > 8) return;
  const operation& op = kOperations[ex_index];
  const bool page_order_op = op.mode[0] != '\0';
  QString produced;  // the last page-order output this job wrote

  for (int i = 0; i < Module1::files.size();) {
    cfn = i;
    pdf_in = Module1::files[i];
    pdf_file->clear();
    if (pdf_in.isEmpty()) return;  // an empty entry ends the job
    const QFileInfo in(pdf_in);
    const QString name = in.fileName();
    const QString stem = output_stem(pdf_in);
    const QString expected =
        page_order_op ? output_path(pdf_in, page_order_suffix(QString::fromLatin1(op.mode))) : QString();
    const bool ok = run_writer(pdf_in, [&expected] { return expected; }, [this, &op]() -> bool {
      if (ex_index == 6) return get_split_pages();
      if (ex_index == 8) return bw_color();
      return get_select_pages(QString::fromLatin1(op.mode));
    });

    if (!ok) {
      Module1::msgbox(QString::fromLatin1(op.failure) + name);
      if (Module1::run_mode.isEmpty()) {
        show_phase(action_caption());
        hide_progress();
      }
      // The failed file goes no further: not handed on, not counted, not opened.
      i = drop_failed_file(i);
      continue;
    }

    if (page_order_op) produced = pdf_out;
    if (!mode_is("r")) {
      if (ex_index == 6) {
        Module1::msgbox(name + QStringLiteral(" split and saved as separated PDFs in a folder named 'Pages from ") +
                        stem + QStringLiteral("'"));
      } else if (ex_index == 8) {
        if (Module1::files.size() == 1)
          Module1::msgbox(name + QString::fromLatin1(op.success));
        else if (i == Module1::files.size() - 1)
          Module1::msgbox(QString::number(Module1::files.size()) +
                          QStringLiteral(" PDFs separated into B&W and Color pages."));
      } else {
        Module1::msgbox(name + QString::fromLatin1(op.success));
      }
    }
    // The page-order writer has put its output in the list; a split or a separation has no single
    // output, so its entry keeps the input for the next step.
    if (Module1::run_mode.isEmpty()) {
      show_phase(action_caption());
      hide_progress();
    }
    ++i;
  }

  if (Module1::run_mode.isEmpty()) pdf_file->clear();
  close_when_replay_waits();
  if (mode_is("n")) write_script();
  open_result(produced);
}

void page::write_script() {
  QStringList states;
  for (int j = 0; j < 9; ++j) states << Module1::one_zero(even_odd(j)->isChecked());
  script_step::write_step(QStringLiteral("page"),
                          {{QStringLiteral("even_odd"), states.join(u',')},
                           {QStringLiteral("ex_pages"), ex_pages->text()},
                           {QStringLiteral("back"), Module1::one_zero(back->isChecked())},
                           {QStringLiteral("last_page"), Module1::one_zero(last_page->isChecked())},
                           {QStringLiteral("inter_pages"), inter_pages->text()}},
                          true);
}

void page::load_script() {
  if (!Module1::script_file.is_open()) return;
  const QString line = script_step::read_line(*Module1::script_file.stream);
  for (const QString& item : line.split(u'|')) {
    const QString key = item.section(u'~', 0, 0);
    const QString raw = script_step::unescape_value(item.section(u'~', 1, 1));
    if (key.compare(QLatin1String("even_odd"), Qt::CaseInsensitive) == 0) {
      // The operation list is taken as written (no variables); entries past the ninth have no button.
      const QStringList pieces = raw.split(u',');
      for (int j = 0; j < pieces.size() && j < 9; ++j) {
        ::even_odd* b = even_odd(j);
        if (Module1::true_false(pieces[j])) {
          b->setChecked(true);
        } else if (b->isChecked()) {
          // A radio group keeps one button on; a recorded "0" for the ticked one still turns it off.
          even_odd_group->setExclusive(false);
          b->setChecked(false);
          even_odd_group->setExclusive(true);
        }
        b->update();
      }
      continue;
    }
    const QString value = Module1::decode_desc(raw);
    if (key.compare(QLatin1String("ex_pages"), Qt::CaseInsensitive) == 0) {
      ex_pages->setText(value);
      ex_pages->update();
    } else if (key.compare(QLatin1String("back"), Qt::CaseInsensitive) == 0) {
      back->setChecked(Module1::true_false(value));
      back->update();
    } else if (key.compare(QLatin1String("last_page"), Qt::CaseInsensitive) == 0) {
      last_page->setChecked(Module1::true_false(value));
      last_page->update();
    } else if (key.compare(QLatin1String("inter_pages"), Qt::CaseInsensitive) == 0) {
      inter_pages->setText(value);
      inter_pages->update();
    }
  }
}
