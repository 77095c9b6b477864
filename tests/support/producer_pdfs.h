// Small documents holding the objects other producers write, for judging what becomes of them once
// locked, linearised and cut short (QPDF's writer then lays them out its own way): the kinds of
// stream each producer writes (content behind an indirect /Length, ASCII85 over Flate, unfiltered
// content over images, JPEG and predicted Flate images), its /Info and an /ID. Each draws ink on
// every page, so that a page read wrong shows.
#pragma once

#include <QByteArray>

// Three 300 x 420 pages as pdfTeX writes them: Flate content whose /Length is an object of its
// own, one resource dictionary and Type 1 font shared by the pages, /Producer pdfTeX.
QByteArray pdftex_pages();
// Two pages as reportlab writes them: content in [/ASCII85Decode /FlateDecode], the font
// dictionary an object of its own, /Rotate 0 and an empty /Trans on every page.
QByteArray reportlab_pages();
// Two pages as Ghostscript writes them: Flate content drawing at a tenth of a point in a q/Q pair
// before its text, the fonts in a dictionary object of their own.
QByteArray ghostscript_pages();
// Two pages as img2pdf writes a scan: unfiltered content of one cm and Do, the first page's image
// a JPEG, the second's RGB in Flate with PNG predictors.
QByteArray img2pdf_pages();
