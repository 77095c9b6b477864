// Markup without appearances as annotating tools and attackers write it, for tests and benchmarks.
#pragma once

#include <QByteArray>

// One 300 x 420 page under 200 squiggly underlines (its /Annots given by reference), each of 14
// quadrilaterals nine million points wide on the page's 14 lines of text, its /Rect as wide: about
// 124 KB that asked for a zigzag step every two points along each.
QByteArray hostile_squiggly_pdf();
