// Decompression bombs as attackers write them, wherever a PDF's data are decoded: a few kilobytes of
// chained Flate stages that stand for gigabytes, in an object stream, a form's font, an annotation's
// appearance, a Type 3 glyph, a form XObject; and their honest neighbours, large but within what
// such data hold.
#pragma once

#include <QByteArray>

#include <string>

// `text`, then at least `blanks` blanks, as one /FlateDecode stage (zlib's format) writes them:
// the blanks as deflate's longest matches, some 1,032 to a byte.
std::string deflated_blanks_after(const std::string& text, unsigned long long blanks);
// A bomb's data under /Filter [/FlateDecode /FlateDecode]: `text`, then some 1.6 GB of blanks,
// from some 15 kB (the first stage's 10 MB of matches compressed again).
std::string flate_bomb(const std::string& text);
// A stream object's text: its dictionary (`extra` entries, /Length, /Filter filter) and data.
std::string stream_object(const std::string& data, const std::string& filter = "", const std::string& extra = "");
// A stream object holding flate_bomb(text).
std::string bomb_stream(const std::string& text = "", const std::string& extra = "");

// One 300 x 420 page filling 40 40 120 80 in blue, its catalog, page tree and page kept in one
// object stream (with a cross-reference stream), as a form library writes them; the content stream
// beside it. The stream's text holds after its objects some 160 MB of blanks under one Flate stage
// (kBombAfter, 150 kB stored), or some 1.6 GB under two (kChainedBombAfter, 15 kB); or, as a
// large file's honest stream, 40 MB of blanks before its objects (kLargeBefore, 40 kB stored).
enum class PackedPage { kBombAfter, kChainedBombAfter, kLargeBefore };
QByteArray packed_page_pdf(PackedPage kind);
// The same page with its objects at the top level, and a cross-reference stream whose entries are
// followed by some 1.6 GB of blanks under two Flate stages.
QByteArray xref_bomb_pdf();

// One 300 x 420 page that draws a blue square, and beside it, in turn: a printing annotation whose
// appearance stream is a bomb; a text field whose value ("A" and U+13000, which no font has) is
// left to viewers to draw (/NeedAppearances) over an appearance that is a bomb; a form XObject that
// is a bomb, drawn before the square; or, on a page of grey and an image in RGB (a page only drawing
// tells grey), text in a Type 3 font whose second glyph is a bomb (the first fills its box in
// black); or, on a page of grey, a 2 x 2 RGB image whose samples are a bomb. What each draws of a
// bomb is blanks. honest: the Type 3 glyph is 40 MB of blanks under one
// Flate stage instead, within what a glyph may hold.
enum class BombBeside { kAppearance, kWidget, kType3Glyph, kForm, kImage };
QByteArray bomb_beside_pdf(BombBeside where, bool honest = false);
