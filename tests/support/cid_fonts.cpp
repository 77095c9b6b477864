/*
 * Prepares and inspects fonts for tests. One function uses HarfBuzz to cut a font down to the
 * characters of a text and writes it under a new family name; the other asks FreeType whether any
 * character's CID differs from its glyph index. They share no state, and both return false when
 * the font cannot be loaded.
 */
#include "support/cid_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include <hb-subset.h>
#include <hb.h>

#include <QFile>

#include <string>
#include <vector>

namespace {

// Font tables are big-endian, so the high byte goes first; bits above 16 are dropped.
void put16(std::string& s, unsigned v) {
  s += char((v >> 8) & 0xFF);
  s += char(v & 0xFF);
}

// A name table (format 0) naming the family, its style, full and PostScript names, for Windows in
// UTF-16BE.
std::string name_table(const QString& family) {
  QString ps = family;
  ps.remove(QLatin1Char(' '));
  const std::vector<std::pair<unsigned, QString>> names = {
      {1, family}, {2, QStringLiteral("Regular")}, {4, family + QStringLiteral(" Regular")}, {6, ps + QStringLiteral("-Regular")}};
  std::string strings, t;
  put16(t, 0);
  put16(t, unsigned(names.size()));
  // Where the strings start: a header of 6 bytes and 12 for each record, so 54 for four names.
  put16(t, unsigned(6 + 12 * names.size()));
  for (const auto& [id, text] : names) {
    std::string utf16;
    for (QChar c : text) put16(utf16, c.unicode());
    put16(t, 3);
    put16(t, 1);
    put16(t, 0x409);
    put16(t, id);
    // Length in bytes, then the offset within the strings, which must be taken before this name is
    // added.
    put16(t, unsigned(utf16.size()));
    put16(t, unsigned(strings.size()));
    strings += utf16;
  }
  return t + strings;
}

}  // namespace

bool write_cut_cid_font(const QString& source, int index, const QString& path, const QString& family,
                        const QString& text) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(source.toUtf8().constData());
  if (!blob) return false;
  hb_face_t* face = hb_face_create(blob, unsigned(index));
  // The face holds its own reference to the data, so this one can go.
  hb_blob_destroy(blob);
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  for (char32_t c : text.toUcs4()) hb_set_add(hb_subset_input_unicode_set(input), c);
  hb_face_t* cut = hb_subset_or_fail(face, input);
  hb_subset_input_destroy(input);
  // The cut font's tables (those of the source it kept) under a name of its own.
  hb_tag_t tags[64];
  // Goes in as the room in tags and comes back as the number filled in.
  unsigned count = 64;
  hb_face_get_table_tags(face, 0, &count, tags);
  // The source is released before the cut is checked, so the failing path leaves nothing behind.
  hb_face_destroy(face);
  if (!cut) return false;
  hb_face_t* named = hb_face_builder_create();
  for (unsigned i = 0; i < count; ++i) {
    // The old name table is passed over, since the new one is added below.
    if (tags[i] == HB_TAG('n', 'a', 'm', 'e')) continue;
    hb_blob_t* table = hb_face_reference_table(cut, tags[i]);
    // A table that the cut dropped comes back empty and is left out.
    if (hb_blob_get_length(table) > 0) hb_face_builder_add_table(named, tags[i], table);
    hb_blob_destroy(table);
  }
  const std::string name = name_table(family);
  // HarfBuzz copies the bytes, so the blob does not depend on the local string.
  hb_blob_t* name_blob = hb_blob_create(name.data(), unsigned(name.size()), HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
  hb_face_builder_add_table(named, HB_TAG('n', 'a', 'm', 'e'), name_blob);
  hb_blob_destroy(name_blob);
  hb_blob_t* font = hb_face_reference_blob(named);
  unsigned len = 0;
  const char* data = hb_blob_get_data(font, &len);
  QFile out(path);
  const bool ok = len > 0 && out.open(QIODevice::WriteOnly) && out.write(data, len) == qint64(len);
  out.close();
  hb_blob_destroy(font);
  hb_face_destroy(named);
  hb_face_destroy(cut);
  return ok;
}

bool cids_differ_from_glyph_ids(const QString& file, int index, const QString& text) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return false;
  FT_Face face = nullptr;
  bool differ = false;
  if (FT_New_Face(lib, file.toUtf8().constData(), index, &face) == 0) {
    for (char32_t c : text.toUcs4()) {
      const FT_UInt gid = FT_Get_Char_Index(face, c);
      FT_UInt cid = gid;
      // Glyph 0 means the font lacks the character, which proves nothing. In a font without CIDs
      // the call fails, so nothing is counted as different.
      if (gid != 0 && FT_Get_CID_From_Glyph_Index(face, gid, &cid) == 0 && cid != gid) differ = true;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return differ;
}
