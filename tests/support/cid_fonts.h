// CID-keyed CFF OpenType fonts as a user may have them installed, made at test time from the
// installed Noto Sans CJK collection.
#pragma once

#include <QString>

// The file and face index of the installed font fontconfig gives for family exactly (no other
// family standing in); an empty file where it is not installed.
struct InstalledFace {
  QString file;
  int index = 0;
};
InstalledFace installed_face(const QString& family, bool bold = false);

// A CID-keyed CFF OpenType font alone (an .otf) as a font tool cuts a CJK font to the characters of
// text: its glyphs renumbered, each keeping its CID, so that glyph ids and CIDs differ; named
// family. Made from Noto Sans CJK JP; false where that is not installed.
bool write_cut_cid_font(const QString& path, const QString& family, const QString& text);

// Whether glyph ids and CIDs differ for some character of text in the face (a CID-keyed font).
bool cids_differ_from_glyph_ids(const QString& file, int index, const QString& text);
