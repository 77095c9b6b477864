// Forms as their producers write them, for what happens to a form between jobs and between files:
// the program's one PDF object through many jobs, forms of several files combined into one, whole
// pages copied with their fields, and actions chained to pages.
#pragma once

#include "support/form_pdfs.h"

// A small form tool's output: /DR holds only Helvetica, a ticked check box has no appearance of
// its own (/MK /CA (4), /DA naming /ZaDb, which the form does not hold), /NeedAppearances true.
// poppler draws the mark from a ZapfDingbats of its own.
FormPdf dingbats_missing_form();
// Two files whose /DR name different fonts /F0, each a text field drawn with /F0 and no appearance,
// /NeedAppearances true: the first's /F0 is Symbol ("Hello A"), the second's Helvetica ("Hello B").
FormPdf symbol_f0_form();
FormPdf helvetica_f0_form();
// PyMuPDF's radio group: three widgets, each a field of its own named (rSize), /Ff radio, the
// middle one on; its check box beside.
FormPdf pymupdf_radio_form();
// A flat field named (a.b), and a file whose field a has a kid b: both full names are "a.b".
FormPdf flat_dotted_form();
FormPdf dotted_tree_form();
// LibreOffice's export: /DR an indirect object (Helvetica only), /NeedAppearances true, a ticked box
// with its own on value (/V /Yes /AS /Yes, appearances /On and /Off), /MK /CA (8).
FormPdf libreoffice_indirect_dr_form();
// One order form (a customer's name, a check box "Express", a list box "Finish" of Matt, Gloss,
// Satin and Silk) as three producers write it, each field where the others have it:
// - a viewer that saved it with every field drawn in its own style, no /NeedAppearances: the name
//   at 10 points in dark blue where /DA leaves the size to viewers, the box ticked with a cross of
//   strokes (/MK without /CA), Gloss and Silk chosen in tinted rows (/Ff multiple choice, /I);
//   one resource dictionary and font for every appearance and /DR, one stream for the box's off
//   and down states; the page content leaves a q open;
// - LaTeX/hyperref: /NeedAppearances true, no appearance for the name or the list (Satin chosen),
//   the box ticked with an empty appearance dictionary (drawn from /MK /CA); object streams;
// - an office suite's export: /NeedAppearances true, the name and the list (Gloss chosen) sharing
//   one empty appearance stream, the box unticked with an empty /Off appearance.
FormPdf viewer_saved_order_form();
FormPdf hyperref_order_form();
FormPdf office_order_form();
// Three pages ("One", "Two", "Three"); on the first, links whose actions chain further ones by
// /Next (an array of direct actions after a URI; a GoTo chaining one direct GoTo, which chains one
// by reference; a URI, a GoTo to page 3 and a URI, each the last one's /Next), GoTos to pages 2 and
// 3 given by their 0-based numbers and by reference.
QByteArray chained_links_pdf();
