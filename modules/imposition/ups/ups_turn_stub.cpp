// Placeholder bodies of the turning writers until ups_turn.cpp lands; the turning writers' branch
// deletes this file.
#include "modules/imposition/ups/ups.h"

bool ups::write_turn(const QString&) { return false; }
bool ups::write_tumble(const QString&) { return false; }
