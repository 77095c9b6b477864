// Markup without appearances as annotating tools and attackers write it, for tests and benchmarks.
#pragma once

#include <QByteArray>

// One 300 x 420 page under 200 squiggly underlines (its /Annots given by reference), each of 14
// quadrilaterals nine million points wide on the page's 14 lines of text, its /Rect as wide: about
// 124 KB that asked for a zigzag step every two points along each.
QByteArray hostile_squiggly_pdf();

// One 300 x 420 page of black text under 3,000 annotations that share what they draw by
// reference, as an attacker reuses objects: highlights sharing one /QuadPoints of 100,000 strings,
// inks whose /InkList lists one path of strings 10,000 times, free texts in 20 pt boxes sharing a
// /Contents string of 200,000 characters; before them one sound highlight (yellow, over the text
// at 20 380 to 200 400).
QByteArray shared_markup_pdf();

// One 300 x 420 page as pdfLaTeX writes a page commented with the pdfcomment package (objects in
// an object stream, its own numbers' layout, /Rect last): a highlight, underline, strike-out and
// squiggly over lines of text and a side line beside them, each with a point /Rect [x y x y] and
// its extent only in /QuadPoints or /L; a line with /Rect [0 0 0 0], a highlight placed only by
// its /QuadPoints under /Rect [-1 -1 -1 -1], a thick diagonal line whose ends reach its /Rect, a
// highlight whose /Rect is its quadrilateral (its rounded ends beyond). Beside them, as attackers
// add them: an underline nine million points wide under a line of text, and a square whose border
// is wider than its /Rect, text beside it. The word MARKUPLATEX at 20 20.
QByteArray pdfcomment_markup_pdf();

// One 300 x 420 page as pypdf writes annotations it was given (its layout of dictionaries and
// arrays, its /Producer, /Annots direct on the page): a horizontal line, a vertical line, a
// polyline and an ink stroke whose /Rect has no height or width, a polygon whose /Rect is one
// point; beside them a highlight nine million points wide over a line of text, and a square whose
// border is wider than its /Rect, text beside it. The word MARKUPPYPDF at 20 20.
QByteArray pypdf_markup_pdf();

// One 300 x 420 page of lines 2 wide from x 60 to 240, red with a blue interior colour, one every
// 34 points down from y 392, each with one ending at both ends: OpenArrow, ClosedArrow and Circle
// as PyMuPDF leaves them once their appearance is removed, then Square, Diamond, Butt (dashed),
// Slash (/LE by reference), ROpenArrow and RClosedArrow written by hand at a point /Rect; below
// them a polyline as pdfcomment writes it (green, a yellow circle where it starts at 20 45, an open
// arrow where it ends at 270 80). The word MARKUPENDS at 20 20.
QByteArray line_endings_pdf();

// One 300 x 420 page of marks at the left (x 10 to 130), each an object of its own, and their twins
// 150 further right written as dictionaries inside /Annots, as some producers write them: a
// highlight over a black bar (380 to 400), a line with a closed arrow and a circle (350), a square
// (290 to 330), a free text (240 to 275), an ink stroke (185 to 230), a stamp with its own
// appearance (130 to 170), a text widget with its own appearance (80 to 110), a hidden highlight
// (50 to 70). The word INLINEMARKS at 20 20.
QByteArray inline_markup_pdf();
