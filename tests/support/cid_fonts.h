// CID-keyed CFF OpenType fonts as a user may have them installed, made at test time from an
// installed CJK font.
#pragma once

#include <QString>

// A CID-keyed CFF OpenType font alone (an .otf) as a font tool cuts a CJK font (the face at index
// of source) to the characters of text: its glyphs renumbered, each keeping its CID, so that glyph
// ids and CIDs differ; named family.
bool write_cut_cid_font(const QString& source, int index, const QString& path, const QString& family,
                        const QString& text);

// Whether glyph ids and CIDs differ for some character of text in the face (a CID-keyed font).
bool cids_differ_from_glyph_ids(const QString& file, int index, const QString& text);
