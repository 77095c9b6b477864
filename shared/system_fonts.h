// The names of the system's font families, as a font can be asked for by name.
#pragma once

#include <QStringList>

// The system's families in its own order. Qt marks a family that several foundries supply as
// "Name [Foundry]"; such a name is no font name (the PDF layer would not find it), so each family
// is listed once, by its plain name, where it first appears.
QStringList system_font_families();

// The same rule on a given list of Qt family names.
QStringList plain_font_families(const QStringList& qt_families);
