// The tiling window's controls, their arrangement, its opening and closing.
#include "modules/imposition/tile/tile.h"

#include "shared/controls/measure.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/unit_label.h"
#include "shared/frame/window_widgets.h"
#include "shared/script_mode.h"
#include "shared/module1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Hands out one tiling window at a time and prepares it in two stages. The constructor builds the
// controls and connects the chooser and the Switch button; Event_Open then applies the first
// preset, sets unit captions and check boxes and, in a replay, lays the recorded values over them.
// This pointer is shared by instance(), existing() and the destructor, and as a QPointer it turns
// null by itself when the window is deleted.
QPointer<tile> g_instance;

using window_widgets::kRight;
using window_widgets::make_label;
using script_mode::replaying;

measure* make_measure(const QString& text, QWidget* parent) {
  return window_widgets::make_field<measure>(text, parent, true, 80);
}

}  // namespace

tile* tile::instance() {
  // A closed window may still wait for its deferred deletion; the next opening gets a new one.
  if (!g_instance || g_instance->is_closed()) g_instance = new tile();
  return g_instance;
}

// Unlike instance(), this never creates a window: the result is null when there is none or when
// the last one is already closed.
tile* tile::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

tile::tile(QWidget* parent) : module_window(QStringLiteral("tile"), QStringLiteral("Tile Pages"), parent) {
  setWindowTitle(QStringLiteral("Tile Pages"));
  build_controls();
  // The connections need the controls that build_controls creates, and this one must stand before
  // Event_Open runs, because init_defaults relies on the change handler to apply the first preset.
  connect(set_names, &QComboBox::currentIndexChanged, this, [this](int) { set_names_Change(); });
  connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
  // The size is 900 by 600 unless the controls need more in one direction: a minimum of 950 by 500
  // gives 950 by 600.
  setFixedSize(QSize(900, 600).expandedTo(minimumSizeHint()));
}

tile::~tile() {
  // A newer window may have taken g_instance while this closed one waited for its deletion; the
  // test keeps the late destructor from clearing the pointer to the new one.
  if (g_instance == this) g_instance = nullptr;
}

::unit_label* tile::unit_label(int index) const {
  // The null past the last label ends the loop in Event_Open. Negative indexes are turned away
  // before the cast to size_t, which would make them huge.
  if (index < 0 || index >= int(unit_labels_.size())) return nullptr;
  return unit_labels_[size_t(index)];
}

QString tile::open_dialog_title() const { return QStringLiteral("Select PDF files to insert blank pages"); }

void tile::build_controls() {
  QWidget* page = lay_out_tab_page(TabPanel1, QStringLiteral("TILE PAGES"), 50);

  for (int i = 0; i < 3; ++i) {
    auto* l = new ::unit_label(i, QStringLiteral("mm"), page);
    // Room for the text plus 6 pixels, but at least 28: a text 20 wide gives 28, one 30 wide gives
    // 36.
    l->setFixedWidth(qMax(28, l->fontMetrics().horizontalAdvance(QStringLiteral("mm")) + 6));
    unit_labels_[size_t(i)] = l;
  }

  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(20, 14, 20, 10);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  auto* centre = new QHBoxLayout;
  centre->addStretch(1);
  centre->addLayout(grid);
  centre->addStretch(1);
  v->addLayout(centre);
  // The grid row being filled; hidden rows advance it too, so each group of controls has a row of
  // its own.
  int r = 0;

  Label41 = make_label(QStringLiteral("Plate Size"), page, kRight);
  plate_names = new QComboBox(page);
  plate_label = make_label(QString(), page);
  grid->addWidget(Label41, r, 0);
  grid->addWidget(plate_names, r, 1, 1, 3);
  grid->addWidget(plate_label, r, 4, 1, 2);
  Label41->hide();
  plate_names->hide();
  plate_label->hide();
  ++r;

  Label30 = make_label(QStringLiteral("Sheet Size"), page, kRight);
  set_names = new QComboBox(page);
  set_names->setMinimumWidth(220);
  grid->addWidget(Label30, r, 0);
  grid->addWidget(set_names, r, 1, 1, 3);
  ++r;

  Label3 = make_label(QStringLiteral("Units"), page, kRight);
  unit = new QComboBox(page);
  // Row 0 is a prompt, not a unit; the units begin at row 1.
  unit->addItems({QStringLiteral("Change Units to"), QStringLiteral("mm"), QStringLiteral("in"), QStringLiteral("cm")});
  unit->setCurrentIndex(0);
  grid->addWidget(Label3, r, 0);
  grid->addWidget(unit, r, 1, 1, 3);
  Label3->hide();
  unit->hide();
  ++r;

  Label29 = make_label(QStringLiteral("Sheet Size"), page, kRight);
  sh_wd = make_measure(QStringLiteral("320"), page);
  sh_ht = make_measure(QStringLiteral("475"), page);
  BevelButton1 = new QPushButton(QStringLiteral("Switch"), page);
  // In a dialog, Enter typed in a field could otherwise press Switch and exchange the sizes.
  BevelButton1->setAutoDefault(false);
  grid->addWidget(Label29, r, 0);
  grid->addWidget(sh_wd, r, 1);
  grid->addWidget(unit_labels_[0], r, 2);
  grid->addWidget(sh_ht, r, 3);
  grid->addWidget(BevelButton1, r, 4);
  ++r;

  Label27 = make_label(QStringLiteral("Print Size"), page, kRight);
  prt_wd = make_measure(QStringLiteral("315"), page);
  prt_ht = make_measure(QStringLiteral("450"), page);
  grid->addWidget(Label27, r, 0);
  grid->addWidget(prt_wd, r, 1);
  grid->addWidget(unit_labels_[1], r, 2);
  grid->addWidget(prt_ht, r, 3);
  ++r;

  Label25 = make_label(QStringLiteral("Overlap"), page, kRight);
  // Both fields start empty: load_defaults gives the overlap its 10mm on opening, while info_space
  // stays empty until it is typed or replayed.
  overlap = make_measure(QString(), page);
  info_space = make_measure(QString(), page);
  Label26 = make_label(QStringLiteral("Info Space"), page);
  grid->addWidget(Label25, r, 0);
  grid->addWidget(overlap, r, 1);
  grid->addWidget(unit_labels_[2], r, 2);
  grid->addWidget(info_space, r, 3);
  grid->addWidget(Label26, r, 4);
  ++r;

  duplex = new QCheckBox(QStringLiteral("Duplex"), page);
  duplex->setChecked(true);
  auto_rotate = new QCheckBox(QStringLiteral("Auto Rotate"), page);
  auto_rotate->setChecked(true);
  grid->addWidget(duplex, r, 1);
  grid->addWidget(auto_rotate, r, 3, 1, 2);
  ++r;

  v->addStretch(1);
  auto* file_row = new QHBoxLayout;
  Label1 = make_label(QStringLiteral("PDF Filename"), page, kRight);
  // pdf_file, like action_button below, exists before this method runs and is only moved onto the
  // page.
  pdf_file->setParent(page);
  pdf_file->setFixedWidth(299);
  file_row->addStretch(1);
  file_row->addWidget(Label1);
  file_row->addWidget(pdf_file);
  file_row->addSpacing(97);
  file_row->addStretch(1);
  v->addLayout(file_row);

  action_button->setParent(page);
  action_button->setFixedSize(396, 78);
  v->addWidget(action_button, 0, Qt::AlignHCenter);
  Label11 = make_label(QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"),
                       page, Qt::AlignCenter);
  v->addWidget(Label11, 0, Qt::AlignHCenter);
  v->addStretch(1);
}

void tile::on_open() { Event_Open(); }

void tile::on_close() { Event_Close(); }

void tile::Event_Open() {
  // A repeated open event must not load the preset again over sizes the user has entered.
  if (opened_) return;
  opened_ = true;
  // The copyright line and the drop target are the frame's.
  hide_progress();
  init_defaults();
  for (int i = 0; unit_label(i); ++i) unit_label(i)->setText(Module1::pref_unit);
  // Replaces the checked state from build_controls, so the window opens set to single-sided unless
  // a replay says otherwise.
  duplex->setChecked(false);
  auto_rotate->setChecked(true);
  // This comes last because the recorded values must replace the preset sizes, the 10mm overlap
  // and the check boxes set above.
  if (replaying()) load_script();
}

void tile::Event_Close() {
  // The frame removes "tile" from the open windows and closes the help window.
}
