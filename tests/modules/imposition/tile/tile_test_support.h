// Opening the tiling window in tests, and reading its output sheets back as a printer gets them.
#pragma once

#include "modules/imposition/tile/tile.h"
#include "support/module_test.h"

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

class TileTest : public ModuleTest<tile> {
protected:
  void SetUp() override {
    ModuleTest<tile>::SetUp();
    Module1::default_group_name.clear();
    Module1::default_group_val.clear();
    Module1::script_key.clear();
    Module1::script_var.clear();
  }
  void TearDown() override {
    ModuleTest<tile>::TearDown();
    Module1::pref_unit = QStringLiteral("mm");
  }
  // The example settings in points: sheet 300 × 400, print 250 × 350, overlap 10, no info space.
  void example_settings(tile* w, bool auto_rotate = false);
  // A4 in the window's default unit, mm: sheet 210 × 297, print 190 × 277, overlap 10.
  static void a4_settings(tile* w);
  // An earlier output at `path`, and whether a refused job left it as it was.
  static void put_earlier_output(const QString& path);
  static bool earlier_output_kept(const QString& path);
};

// One output sheet as its content draws it, in sheet coordinates (points, origin bottom left).
struct SeenSheet {
  double w = 0, h = 0;     // media box
  QRectF clip;             // the clip in force where the page is placed (empty when none)
  QPointF page_at;         // the placed page's lower-left corner
  bool full_size = false;  // the page placed unscaled
  int placed = 0;          // pages placed
  QList<QLineF> dashed;    // dashed strokes
  QString label;           // the sheet's text, spaces collapsed
};
// Every sheet of the file (one pass over it); empty when it cannot be read.
QList<SeenSheet> read_tile_sheets(const QString& path);
