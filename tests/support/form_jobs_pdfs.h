// Forms as their producers write them, for what happens to a form between jobs and between files:
// the program's one PDF object through many jobs, forms of several files combined into one, whole
// pages copied with their fields, and actions chained to pages.
#pragma once

#include "support/form_pdfs.h"

// A small form tool's output: /DR holds only Helvetica, a ticked check box has no appearance of
// its own (/MK /CA (4), /DA naming /ZaDb, which the form does not hold), /NeedAppearances true.
// poppler draws the mark from a ZapfDingbats of its own.
FormPdf dingbats_missing_form();
