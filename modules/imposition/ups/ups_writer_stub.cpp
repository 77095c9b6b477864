// Placeholder bodies of the sheet writer and its mark painters until ups_writer.cpp lands; the
// writer's branch deletes this file.
#include "modules/imposition/ups/ups.h"

bool ups::write_pdf(const QString&) { return false; }
void ups::draw_opa() {}
void ups::draw_cut_marks(double, double, int, int) {}
void ups::draw_side_lay() {}
void ups::draw_ac_cut_marks(double, double, int, int) {}
void ups::draw_ar_cut_marks(double, double, int, int) {}
