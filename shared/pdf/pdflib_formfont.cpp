// How a form's font shows text, read as viewers read that font (see pdflib_formfont.h).
//
// A code shows what its glyph draws: for a simple font the glyph name its encoding gives (the base
// encoding with /Differences over it, or the font program's own encoding), named to Unicode through
// the glyph list; for a Type0 font what /ToUnicode says, for the codes whose glyphs the font holds.
#include "shared/pdf/pdflib_bound.h"
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_formfont.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_input.h"

#include "shared/failure_reason.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_IDS_H

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pdfimpl {
namespace {

// ---- Tables
// The standard encodings, written as /Differences are (a number sets the code of the names after it),
// and the glyph names of the Adobe Glyph List that Latin, Greek and Cyrillic text and those encodings
// use, each with its character (a second one where the name also stands for a lookalike), plus the
// ZapfDingbats names a1... WinAnsi's unused codes have no character here (only 0x95 is the bullet).
const char* const kStandard =
    "32 space exclam quotedbl numbersign dollar percent ampersand quoteright parenleft parenright asterisk "
    "plus comma hyphen period slash zero one two three four five six seven eight nine colon semicolon less "
    "equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft backslash "
    "bracketright asciicircum underscore quoteleft a b c d e f g h i j k l m n o p q r s t u v w x y z "
    "braceleft bar braceright asciitilde 161 exclamdown cent sterling fraction yen florin section currency "
    "quotesingle quotedblleft guillemotleft guilsinglleft guilsinglright fi fl 177 endash dagger daggerdbl "
    "periodcentered 182 paragraph bullet quotesinglbase quotedblbase quotedblright guillemotright ellipsis "
    "perthousand 191 questiondown 193 grave acute circumflex tilde macron breve dotaccent dieresis 202 ring "
    "cedilla 205 hungarumlaut ogonek caron emdash 225 AE 227 ordfeminine 232 Lslash Oslash OE ordmasculine 241 "
    "ae 245 dotlessi 248 lslash oslash oe germandbls ";
// A number moves the code and each name after it takes the next one: "128 Euro 130 quotesinglbase"
// leaves 129 without a name. Counting on from 158 puts a second "space" at 160 and a second
// "hyphen" at 173, so both codes still name a character. Inserting or dropping a name shifts the
// names after it up to the next number.
const char* const kWinAnsi =
    "32 space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright asterisk "
    "plus comma hyphen period slash zero one two three four five six seven eight nine colon semicolon less "
    "equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft backslash "
    "bracketright asciicircum underscore grave a b c d e f g h i j k l m n o p q r s t u v w x y z braceleft "
    "bar braceright asciitilde 128 Euro 130 quotesinglbase florin quotedblbase ellipsis dagger daggerdbl "
    "circumflex perthousand Scaron guilsinglleft OE 142 Zcaron 145 quoteleft quoteright quotedblleft "
    "quotedblright bullet endash emdash tilde trademark scaron guilsinglright oe 158 zcaron Ydieresis space "
    "exclamdown cent sterling currency yen brokenbar section dieresis copyright ordfeminine guillemotleft "
    "logicalnot hyphen registered macron degree plusminus twosuperior threesuperior acute mu paragraph "
    "periodcentered cedilla onesuperior ordmasculine guillemotright onequarter onehalf threequarters "
    "questiondown Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex "
    "Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis "
    "multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn germandbls agrave aacute acircumflex "
    "atilde adieresis aring ae ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex "
    "idieresis eth ntilde ograve oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex "
    "udieresis yacute thorn ydieresis ";
// "space" stands here twice, at 32 and, counting on from 199, at 202. mac_roman_code turns this
// table round and keeps the lower code, so the order of codes matters there. The gaps at 173, 176
// and the like stay empty names.
const char* const kMacRoman =
    "32 space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright asterisk "
    "plus comma hyphen period slash zero one two three four five six seven eight nine colon semicolon less "
    "equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft backslash "
    "bracketright asciicircum underscore grave a b c d e f g h i j k l m n o p q r s t u v w x y z braceleft "
    "bar braceright asciitilde 128 Adieresis Aring Ccedilla Eacute Ntilde Odieresis Udieresis aacute agrave "
    "acircumflex adieresis atilde aring ccedilla eacute egrave ecircumflex edieresis iacute igrave icircumflex "
    "idieresis ntilde oacute ograve ocircumflex odieresis otilde uacute ugrave ucircumflex udieresis dagger "
    "degree cent sterling section bullet paragraph germandbls registered copyright trademark acute dieresis "
    "174 AE Oslash 177 plusminus 180 yen mu 187 ordfeminine ordmasculine 190 ae oslash questiondown exclamdown "
    "logicalnot 196 florin 199 guillemotleft guillemotright ellipsis space Agrave Atilde Otilde OE oe endash "
    "emdash quotedblleft quotedblright quoteleft quoteright divide 216 ydieresis Ydieresis fraction currency "
    "guilsinglleft guilsinglright fi fl daggerdbl periodcentered quotesinglbase quotedblbase perthousand "
    "Acircumflex Ecircumflex Aacute Edieresis Egrave Iacute Icircumflex Idieresis Igrave Oacute Ocircumflex "
    "241 Ograve Uacute Ucircumflex Ugrave dotlessi circumflex tilde macron breve dotaccent ring cedilla "
    "hungarumlaut ogonek caron ";
// Reached only when a font's encoding names /MacExpertEncoding. Its names resolve through
// kGlyphList like the others, many of them to private-use characters: exclamsmall gives U+F721,
// not the plain exclamation mark.
const char* const kMacExpert =
    "32 space exclamsmall Hungarumlautsmall centoldstyle dollaroldstyle dollarsuperior ampersandsmall "
    "Acutesmall parenleftsuperior parenrightsuperior twodotenleader onedotenleader comma hyphen period "
    "fraction zerooldstyle oneoldstyle twooldstyle threeoldstyle fouroldstyle fiveoldstyle sixoldstyle "
    "sevenoldstyle eightoldstyle nineoldstyle colon semicolon 61 threequartersemdash 63 questionsmall 68 "
    "Ethsmall 71 onequarter onehalf threequarters oneeighth threeeighths fiveeighths seveneighths onethird "
    "twothirds 86 ff fi fl ffi ffl parenleftinferior 93 parenrightinferior Circumflexsmall hypheninferior "
    "Gravesmall Asmall Bsmall Csmall Dsmall Esmall Fsmall Gsmall Hsmall Ismall Jsmall Ksmall Lsmall Msmall "
    "Nsmall Osmall Psmall Qsmall Rsmall Ssmall Tsmall Usmall Vsmall Wsmall Xsmall Ysmall Zsmall colonmonetary "
    "onefitted rupiah Tildesmall 129 asuperior centsuperior 135 Aacutesmall Agravesmall Acircumflexsmall "
    "Adieresissmall Atildesmall Aringsmall Ccedillasmall Eacutesmall Egravesmall Ecircumflexsmall "
    "Edieresissmall Iacutesmall Igravesmall Icircumflexsmall Idieresissmall Ntildesmall Oacutesmall "
    "Ogravesmall Ocircumflexsmall Odieresissmall Otildesmall Uacutesmall Ugravesmall Ucircumflexsmall "
    "Udieresissmall 161 eightsuperior fourinferior threeinferior sixinferior eightinferior seveninferior "
    "Scaronsmall 169 centinferior twoinferior 172 Dieresissmall 174 Caronsmall osuperior fiveinferior 178 "
    "commainferior periodinferior Yacutesmall 182 dollarinferior 185 Thornsmall 187 nineinferior zeroinferior "
    "Zcaronsmall AEsmall Oslashsmall questiondownsmall oneinferior Lslashsmall 201 Cedillasmall 207 OEsmall "
    "figuredash hyphensuperior 214 exclamdownsmall 216 Ydieresissmall 218 onesuperior twosuperior "
    "threesuperior foursuperior fivesuperior sixsuperior sevensuperior ninesuperior zerosuperior 228 esuperior "
    "rsuperior tsuperior 233 isuperior ssuperior dsuperior 241 lsuperior Ogoneksmall Brevesmall Macronsmall "
    "bsuperior nsuperior msuperior commasuperior periodsuperior Dotaccentsmall Ringsmall ";
// The same mapping as pdf_doc_char, there written as characters: code 24 is breve here and 0x02D8
// there, code 160 is Euro here and 0x20AC there. A change to one needs the same change in the
// other. Codes 159 and 173 have no name.
const char* const kPdfDoc =
    "24 breve caron circumflex dotaccent hungarumlaut ogonek ring tilde space exclam quotedbl numbersign "
    "dollar percent ampersand quotesingle parenleft parenright asterisk plus comma hyphen period slash zero "
    "one two three four five six seven eight nine colon semicolon less equal greater question at A B C D E F G "
    "H I J K L M N O P Q R S T U V W X Y Z bracketleft backslash bracketright asciicircum underscore grave a b "
    "c d e f g h i j k l m n o p q r s t u v w x y z braceleft bar braceright asciitilde 128 bullet dagger "
    "daggerdbl ellipsis emdash endash florin fraction guilsinglleft guilsinglright minus perthousand "
    "quotedblbase quotedblleft quotedblright quoteleft quoteright quotesinglbase trademark fi fl Lslash OE "
    "Scaron Ydieresis Zcaron dotlessi lslash oe scaron zcaron 160 Euro exclamdown cent sterling currency yen "
    "brokenbar section dieresis copyright ordfeminine guillemotleft logicalnot 174 registered macron degree "
    "plusminus twosuperior threesuperior acute mu paragraph periodcentered cedilla onesuperior ordmasculine "
    "guillemotright onequarter onehalf threequarters questiondown Agrave Aacute Acircumflex Atilde Adieresis "
    "Aring AE Ccedilla Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde "
    "Ograve Oacute Ocircumflex Otilde Odieresis multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute "
    "Thorn germandbls agrave aacute acircumflex atilde adieresis aring ae ccedilla egrave eacute ecircumflex "
    "edieresis igrave iacute icircumflex idieresis eth ntilde ograve oacute ocircumflex otilde odieresis "
    "divide oslash ugrave uacute ucircumflex udieresis yacute thorn ydieresis ";
// encoding_named never leads here: read_simple takes this table when the font's name says Symbol,
// no known base encoding is given and no embedded program could be read. Names such as Delta and
// Omega have two characters in kGlyphList, so the code can be asked for by the Greek letter or by
// its lookalike sign.
const char* const kSymbol =
    "32 space exclam universal numbersign existential percent ampersand suchthat parenleft parenright "
    "asteriskmath plus comma minus period slash zero one two three four five six seven eight nine colon "
    "semicolon less equal greater question congruent Alpha Beta Chi Delta Epsilon Phi Gamma Eta Iota theta1 "
    "Kappa Lambda Mu Nu Omicron Pi Theta Rho Sigma Tau Upsilon sigma1 Omega Xi Psi Zeta bracketleft therefore "
    "bracketright perpendicular underscore radicalex alpha beta chi delta epsilon phi gamma eta iota phi1 "
    "kappa lambda mu nu omicron pi theta rho sigma tau upsilon omega1 omega xi psi zeta braceleft bar "
    "braceright similar 160 Euro Upsilon1 minute lessequal fraction infinity florin club diamond heart spade "
    "arrowboth arrowleft arrowup arrowright arrowdown degree plusminus second greaterequal multiply "
    "proportional partialdiff bullet divide notequal equivalence approxequal ellipsis arrowvertex arrowhorizex "
    "carriagereturn aleph Ifraktur Rfraktur weierstrass circlemultiply circleplus emptyset intersection union "
    "propersuperset reflexsuperset notsubset propersubset reflexsubset element notelement angle gradient "
    "registerserif copyrightserif trademarkserif product radical dotmath logicalnot logicaland logicalor "
    "arrowdblboth arrowdblleft arrowdblup arrowdblright arrowdbldown lozenge angleleft registersans "
    "copyrightsans trademarksans summation parenlefttp parenleftex parenleftbt bracketlefttp bracketleftex "
    "bracketleftbt bracelefttp braceleftmid braceleftbt braceex 241 angleright integral integraltp integralex "
    "integralbt parenrighttp parenrightex parenrightbt bracketrighttp bracketrightex bracketrightbt "
    "bracerighttp bracerightmid bracerightbt ";
// Chosen as kSymbol is, by the font's name alone. The a1, a2 ... names mean something only through
// their entries in kGlyphList; a name added here without an entry there would give its code no
// character.
const char* const kZapfDingbats =
    "32 space a1 a2 a202 a3 a4 a5 a119 a118 a117 a11 a12 a13 a14 a15 a16 a105 a17 a18 a19 a20 a21 a22 a23 a24 "
    "a25 a26 a27 a28 a6 a7 a8 a9 a10 a29 a30 a31 a32 a33 a34 a35 a36 a37 a38 a39 a40 a41 a42 a43 a44 a45 a46 "
    "a47 a48 a49 a50 a51 a52 a53 a54 a55 a56 a57 a58 a59 a60 a61 a62 a63 a64 a65 a66 a67 a68 a69 a70 a71 a72 "
    "a73 a74 a203 a75 a204 a76 a77 a78 a79 a81 a82 a83 a84 a97 a98 a99 a100 161 a101 a102 a103 a104 a106 a107 "
    "a108 a112 a111 a110 a109 a120 a121 a122 a123 a124 a125 a126 a127 a128 a129 a130 a131 a132 a133 a134 a135 "
    "a136 a137 a138 a139 a140 a141 a142 a143 a144 a145 a146 a147 a148 a149 a150 a151 a152 a153 a154 a155 a156 "
    "a157 a158 a159 a160 a161 a163 a164 a196 a165 a192 a166 a167 a168 a169 a170 a171 a172 a173 a162 a174 a175 "
    "a176 a177 a178 a179 a193 a180 a199 a181 a200 a182 241 a201 a183 a184 a197 a185 a194 a198 a186 a195 a187 "
    "a188 a189 a190 a191 ";
// Name, then its character(s) in hex, comma separated.
const char* const kGlyphList =
    "A 0041 AE 00C6 AEacute 01FC AEmacron 01E2 AEsmall F7E6 Aacute 00C1 Aacutesmall F7E1 Abreve 0102 "
    "Abreveacute 1EAE Abrevecyrillic 04D0 Abrevedotbelow 1EB6 Abrevegrave 1EB0 Abrevehookabove 1EB2 "
    "Abrevetilde 1EB4 Acaron 01CD Acircumflex 00C2 Acircumflexacute 1EA4 Acircumflexdotbelow 1EAC "
    "Acircumflexgrave 1EA6 Acircumflexhookabove 1EA8 Acircumflexsmall F7E2 Acircumflextilde 1EAA Acutesmall "
    "F7B4 Acyrillic 0410 Adblgrave 0200 Adieresis 00C4 Adieresiscyrillic 04D2 Adieresismacron 01DE "
    "Adieresissmall F7E4 Adotbelow 1EA0 Adotmacron 01E0 Agrave 00C0 Agravesmall F7E0 Ahookabove 1EA2 "
    "Aiecyrillic 04D4 Ainvertedbreve 0202 Alpha 0391 Alphatonos 0386 Amacron 0100 Aogonek 0104 Aring 00C5 "
    "Aringacute 01FA Aringbelow 1E00 Aringsmall F7E5 Asmall F761 Atilde 00C3 Atildesmall F7E3 B 0042 "
    "Bdotaccent 1E02 Bdotbelow 1E04 Becyrillic 0411 Beta 0392 Bhook 0181 Blinebelow 1E06 Brevesmall F6F4 "
    "Bsmall F762 Btopbar 0182 C 0043 Cacute 0106 Caronsmall F6F5 Ccaron 010C Ccedilla 00C7 Ccedillaacute 1E08 "
    "Ccedillasmall F7E7 Ccircumflex 0108 Cdot 010A Cdotaccent 010A Cedillasmall F7B8 Cheabkhasiancyrillic 04BC "
    "Checyrillic 0427 Chedescenderabkhasiancyrillic 04BE Chedescendercyrillic 04B6 Chedieresiscyrillic 04F4 "
    "Chekhakassiancyrillic 04CB Cheverticalstrokecyrillic 04B8 Chi 03A7 Chook 0187 Circumflexsmall F6F6 Csmall "
    "F763 D 0044 DZ 01F1 DZcaron 01C4 Dafrican 0189 Dcaron 010E Dcedilla 1E10 Dcircumflexbelow 1E12 Dcroat "
    "0110 Ddotaccent 1E0A Ddotbelow 1E0C Decyrillic 0414 Deicoptic 03EE Delta 2206,0394 Deltagreek 0394 Dhook "
    "018A Dieresissmall F7A8 Digammagreek 03DC Djecyrillic 0402 Dlinebelow 1E0E Dotaccentsmall F6F7 Dslash "
    "0110 Dsmall F764 Dtopbar 018B Dz 01F2 Dzcaron 01C5 Dzeabkhasiancyrillic 04E0 Dzecyrillic 0405 "
    "Dzhecyrillic 040F E 0045 Eacute 00C9 Eacutesmall F7E9 Ebreve 0114 Ecaron 011A Ecedillabreve 1E1C "
    "Ecircumflex 00CA Ecircumflexacute 1EBE Ecircumflexbelow 1E18 Ecircumflexdotbelow 1EC6 Ecircumflexgrave "
    "1EC0 Ecircumflexhookabove 1EC2 Ecircumflexsmall F7EA Ecircumflextilde 1EC4 Ecyrillic 0404 Edblgrave 0204 "
    "Edieresis 00CB Edieresissmall F7EB Edot 0116 Edotaccent 0116 Edotbelow 1EB8 Efcyrillic 0424 Egrave 00C8 "
    "Egravesmall F7E8 Ehookabove 1EBA Eightroman 2167 Einvertedbreve 0206 Eiotifiedcyrillic 0464 Elcyrillic "
    "041B Elevenroman 216A Emacron 0112 Emacronacute 1E16 Emacrongrave 1E14 Emcyrillic 041C Encyrillic 041D "
    "Endescendercyrillic 04A2 Eng 014A Enghecyrillic 04A4 Enhookcyrillic 04C7 Eogonek 0118 Eopen 0190 Epsilon "
    "0395 Epsilontonos 0388 Ercyrillic 0420 Ereversed 018E Ereversedcyrillic 042D Escyrillic 0421 "
    "Esdescendercyrillic 04AA Esh 01A9 Esmall F765 Eta 0397 Etatonos 0389 Eth 00D0 Ethsmall F7F0 Etilde 1EBC "
    "Etildebelow 1E1A Euro 20AC Ezh 01B7 Ezhcaron 01EE Ezhreversed 01B8 F 0046 Fdotaccent 1E1E Feicoptic 03E4 "
    "Fhook 0191 Fitacyrillic 0472 Fiveroman 2164 Fourroman 2163 Fsmall F766 G 0047 Gacute 01F4 Gamma 0393 "
    "Gammaafrican 0194 Gangiacoptic 03EA Gbreve 011E Gcaron 01E6 Gcedilla 0122 Gcircumflex 011C Gcommaaccent "
    "0122 Gdot 0120 Gdotaccent 0120 Gecyrillic 0413 Ghemiddlehookcyrillic 0494 Ghestrokecyrillic 0492 "
    "Gheupturncyrillic 0490 Ghook 0193 Gjecyrillic 0403 Gmacron 1E20 Gravesmall F760 Gsmall F767 Gsmallhook "
    "029B Gstroke 01E4 H 0048 Haabkhasiancyrillic 04A8 Hadescendercyrillic 04B2 Hardsigncyrillic 042A Hbar "
    "0126 Hbrevebelow 1E2A Hcedilla 1E28 Hcircumflex 0124 Hdieresis 1E26 Hdotaccent 1E22 Hdotbelow 1E24 "
    "Horicoptic 03E8 Hsmall F768 Hungarumlautsmall F6F8 I 0049 IAcyrillic 042F IJ 0132 IUcyrillic 042E Iacute "
    "00CD Iacutesmall F7ED Ibreve 012C Icaron 01CF Icircumflex 00CE Icircumflexsmall F7EE Icyrillic 0406 "
    "Idblgrave 0208 Idieresis 00CF Idieresisacute 1E2E Idieresiscyrillic 04E4 Idieresissmall F7EF Idot 0130 "
    "Idotaccent 0130 Idotbelow 1ECA Iebrevecyrillic 04D6 Iecyrillic 0415 Ifraktur 2111 Igrave 00CC Igravesmall "
    "F7EC Ihookabove 1EC8 Iicyrillic 0418 Iinvertedbreve 020A Iishortcyrillic 0419 Imacron 012A "
    "Imacroncyrillic 04E2 Iocyrillic 0401 Iogonek 012E Iota 0399 Iotaafrican 0196 Iotadieresis 03AA Iotatonos "
    "038A Ismall F769 Istroke 0197 Itilde 0128 Itildebelow 1E2C Izhitsacyrillic 0474 Izhitsadblgravecyrillic "
    "0476 J 004A Jcircumflex 0134 Jecyrillic 0408 Jsmall F76A K 004B Kabashkircyrillic 04A0 Kacute 1E30 "
    "Kacyrillic 041A Kadescendercyrillic 049A Kahookcyrillic 04C3 Kappa 039A Kastrokecyrillic 049E "
    "Kaverticalstrokecyrillic 049C Kcaron 01E8 Kcedilla 0136 Kcommaaccent 0136 Kdotbelow 1E32 Khacyrillic 0425 "
    "Kheicoptic 03E6 Khook 0198 Kjecyrillic 040C Klinebelow 1E34 Koppacyrillic 0480 Koppagreek 03DE "
    "Ksicyrillic 046E Ksmall F76B L 004C LJ 01C7 Lacute 0139 Lambda 039B Lcaron 013D Lcedilla 013B "
    "Lcircumflexbelow 1E3C Lcommaaccent 013B Ldot 013F Ldotaccent 013F Ldotbelow 1E36 Ldotbelowmacron 1E38 Lj "
    "01C8 Ljecyrillic 0409 Llinebelow 1E3A Lslash 0141 Lslashsmall F6F9 Lsmall F76C M 004D Macronsmall F7AF "
    "Macute 1E3E Mdotaccent 1E40 Mdotbelow 1E42 Msmall F76D Mturned 019C Mu 039C N 004E NJ 01CA Nacute 0143 "
    "Ncaron 0147 Ncedilla 0145 Ncircumflexbelow 1E4A Ncommaaccent 0145 Ndotaccent 1E44 Ndotbelow 1E46 "
    "Nhookleft 019D Nineroman 2168 Nj 01CB Njecyrillic 040A Nlinebelow 1E48 Nsmall F76E Ntilde 00D1 "
    "Ntildesmall F7F1 Nu 039D O 004F OE 0152 OEsmall F6FA Oacute 00D3 Oacutesmall F7F3 Obarredcyrillic 04E8 "
    "Obarreddieresiscyrillic 04EA Obreve 014E Ocaron 01D1 Ocenteredtilde 019F Ocircumflex 00D4 "
    "Ocircumflexacute 1ED0 Ocircumflexdotbelow 1ED8 Ocircumflexgrave 1ED2 Ocircumflexhookabove 1ED4 "
    "Ocircumflexsmall F7F4 Ocircumflextilde 1ED6 Ocyrillic 041E Odblacute 0150 Odblgrave 020C Odieresis 00D6 "
    "Odieresiscyrillic 04E6 Odieresissmall F7F6 Odotbelow 1ECC Ogoneksmall F6FB Ograve 00D2 Ogravesmall F7F2 "
    "Ohm 2126 Ohookabove 1ECE Ohorn 01A0 Ohornacute 1EDA Ohorndotbelow 1EE2 Ohorngrave 1EDC Ohornhookabove "
    "1EDE Ohorntilde 1EE0 Ohungarumlaut 0150 Oi 01A2 Oinvertedbreve 020E Omacron 014C Omacronacute 1E52 "
    "Omacrongrave 1E50 Omega 2126,03A9 Omegacyrillic 0460 Omegagreek 03A9 Omegaroundcyrillic 047A "
    "Omegatitlocyrillic 047C Omegatonos 038F Omicron 039F Omicrontonos 038C Oneroman 2160 Oogonek 01EA "
    "Oogonekmacron 01EC Oopen 0186 Oslash 00D8 Oslashacute 01FE Oslashsmall F7F8 Osmall F76F Ostrokeacute 01FE "
    "Otcyrillic 047E Otilde 00D5 Otildeacute 1E4C Otildedieresis 1E4E Otildesmall F7F5 P 0050 Pacute 1E54 "
    "Pdotaccent 1E56 Pecyrillic 041F Pemiddlehookcyrillic 04A6 Phi 03A6 Phook 01A4 Pi 03A0 Psi 03A8 "
    "Psicyrillic 0470 Psmall F770 Q 0051 Qsmall F771 R 0052 Racute 0154 Rcaron 0158 Rcedilla 0156 Rcommaaccent "
    "0156 Rdblgrave 0210 Rdotaccent 1E58 Rdotbelow 1E5A Rdotbelowmacron 1E5C Rfraktur 211C Rho 03A1 Ringsmall "
    "F6FC Rinvertedbreve 0212 Rlinebelow 1E5E Rsmall F772 Rsmallinverted 0281 Rsmallinvertedsuperior 02B6 S "
    "0053 Sacute 015A Sacutedotaccent 1E64 Sampigreek 03E0 Scaron 0160 Scarondotaccent 1E66 Scaronsmall F6FD "
    "Scedilla 015E Schwa 018F Schwacyrillic 04D8 Schwadieresiscyrillic 04DA Scircumflex 015C Scommaaccent 0218 "
    "Sdotaccent 1E60 Sdotbelow 1E62 Sdotbelowdotaccent 1E68 Sevenroman 2166 Shacyrillic 0428 Shchacyrillic "
    "0429 Sheicoptic 03E2 Shhacyrillic 04BA Shimacoptic 03EC Sigma 03A3 Sixroman 2165 Softsigncyrillic 042C "
    "Ssmall F773 Stigmagreek 03DA T 0054 Tau 03A4 Tbar 0166 Tcaron 0164 Tcedilla 0162 Tcircumflexbelow 1E70 "
    "Tcommaaccent 0162,021A Tdotaccent 1E6A Tdotbelow 1E6C Tecyrillic 0422 Tedescendercyrillic 04AC Tenroman "
    "2169 Tetsecyrillic 04B4 Theta 0398 Thook 01AC Thorn 00DE Thornsmall F7FE Threeroman 2162 Tildesmall F6FE "
    "Tlinebelow 1E6E Tonefive 01BC Tonesix 0184 Tonetwo 01A7 Tretroflexhook 01AE Tsecyrillic 0426 Tshecyrillic "
    "040B Tsmall F774 Twelveroman 216B Tworoman 2161 U 0055 Uacute 00DA Uacutesmall F7FA Ubreve 016C Ucaron "
    "01D3 Ucircumflex 00DB Ucircumflexbelow 1E76 Ucircumflexsmall F7FB Ucyrillic 0423 Udblacute 0170 Udblgrave "
    "0214 Udieresis 00DC Udieresisacute 01D7 Udieresisbelow 1E72 Udieresiscaron 01D9 Udieresiscyrillic 04F0 "
    "Udieresisgrave 01DB Udieresismacron 01D5 Udieresissmall F7FC Udotbelow 1EE4 Ugrave 00D9 Ugravesmall F7F9 "
    "Uhookabove 1EE6 Uhorn 01AF Uhornacute 1EE8 Uhorndotbelow 1EF0 Uhorngrave 1EEA Uhornhookabove 1EEC "
    "Uhorntilde 1EEE Uhungarumlaut 0170 Uhungarumlautcyrillic 04F2 Uinvertedbreve 0216 Ukcyrillic 0478 Umacron "
    "016A Umacroncyrillic 04EE Umacrondieresis 1E7A Uogonek 0172 Upsilon 03A5 Upsilon1 03D2 "
    "Upsilonacutehooksymbolgreek 03D3 Upsilonafrican 01B1 Upsilondieresis 03AB Upsilondieresishooksymbolgreek "
    "03D4 Upsilonhooksymbol 03D2 Upsilontonos 038E Uring 016E Ushortcyrillic 040E Usmall F775 "
    "Ustraightcyrillic 04AE Ustraightstrokecyrillic 04B0 Utilde 0168 Utildeacute 1E78 Utildebelow 1E74 V 0056 "
    "Vdotbelow 1E7E Vecyrillic 0412 Vhook 01B2 Vsmall F776 Vtilde 1E7C W 0057 Wacute 1E82 Wcircumflex 0174 "
    "Wdieresis 1E84 Wdotaccent 1E86 Wdotbelow 1E88 Wgrave 1E80 Wsmall F777 X 0058 Xdieresis 1E8C Xdotaccent "
    "1E8A Xi 039E Xsmall F778 Y 0059 Yacute 00DD Yacutesmall F7FD Yatcyrillic 0462 Ycircumflex 0176 Ydieresis "
    "0178 Ydieresissmall F7FF Ydotaccent 1E8E Ydotbelow 1EF4 Yericyrillic 042B Yerudieresiscyrillic 04F8 "
    "Ygrave 1EF2 Yhook 01B3 Yhookabove 1EF6 Yicyrillic 0407 Ysmall F779 Ytilde 1EF8 Yusbigcyrillic 046A "
    "Yusbigiotifiedcyrillic 046C Yuslittlecyrillic 0466 Yuslittleiotifiedcyrillic 0468 Z 005A Zacute 0179 "
    "Zcaron 017D Zcaronsmall F6FF Zcircumflex 1E90 Zdot 017B Zdotaccent 017B Zdotbelow 1E92 Zecyrillic 0417 "
    "Zedescendercyrillic 0498 Zedieresiscyrillic 04DE Zeta 0396 Zhebrevecyrillic 04C1 Zhecyrillic 0416 "
    "Zhedescendercyrillic 0496 Zhedieresiscyrillic 04DC Zlinebelow 1E94 Zsmall F77A Zstroke 01B5 a 0061 a1 "
    "2701 a10 2721 a100 275E a101 2761 a102 2762 a103 2763 a104 2764 a105 2710 a106 2765 a107 2766 a108 2767 "
    "a109 2660 a11 261B a110 2665 a111 2666 a112 2663 a117 2709 a118 2708 a119 2707 a12 261E a120 2460 a121 "
    "2461 a122 2462 a123 2463 a124 2464 a125 2465 a126 2466 a127 2467 a128 2468 a129 2469 a13 270C a130 2776 "
    "a131 2777 a132 2778 a133 2779 a134 277A a135 277B a136 277C a137 277D a138 277E a139 277F a14 270D a140 "
    "2780 a141 2781 a142 2782 a143 2783 a144 2784 a145 2785 a146 2786 a147 2787 a148 2788 a149 2789 a15 270E "
    "a150 278A a151 278B a152 278C a153 278D a154 278E a155 278F a156 2790 a157 2791 a158 2792 a159 2793 a16 "
    "270F a160 2794 a161 2192 a162 27A3 a163 2194 a164 2195 a165 2799 a166 279B a167 279C a168 279D a169 279E "
    "a17 2711 a170 279F a171 27A0 a172 27A1 a173 27A2 a174 27A4 a175 27A5 a176 27A6 a177 27A7 a178 27A8 a179 "
    "27A9 a18 2712 a180 27AB a181 27AD a182 27AF a183 27B2 a184 27B3 a185 27B5 a186 27B8 a187 27BA a188 27BB "
    "a189 27BC a19 2713 a190 27BD a191 27BE a192 279A a193 27AA a194 27B6 a195 27B9 a196 2798 a197 27B4 a198 "
    "27B7 a199 27AC a2 2702 a20 2714 a200 27AE a201 27B1 a202 2703 a203 2750 a204 2752 a205 276E a206 2770 a21 "
    "2715 a22 2716 a23 2717 a24 2718 a25 2719 a26 271A a27 271B a28 271C a29 2722 a3 2704 a30 2723 a31 2724 "
    "a32 2725 a33 2726 a34 2727 a35 2605 a36 2729 a37 272A a38 272B a39 272C a4 260E a40 272D a41 272E a42 "
    "272F a43 2730 a44 2731 a45 2732 a46 2733 a47 2734 a48 2735 a49 2736 a5 2706 a50 2737 a51 2738 a52 2739 "
    "a53 273A a54 273B a55 273C a56 273D a57 273E a58 273F a59 2740 a6 271D a60 2741 a61 2742 a62 2743 a63 "
    "2744 a64 2745 a65 2746 a66 2747 a67 2748 a68 2749 a69 274A a7 271E a70 274B a71 25CF a72 274D a73 25A0 "
    "a74 274F a75 2751 a76 25B2 a77 25BC a78 25C6 a79 2756 a8 271F a81 25D7 a82 2758 a83 2759 a84 275A a85 "
    "276F a86 2771 a87 2772 a88 2773 a89 2768 a9 2720 a90 2769 a91 276C a92 276D a93 276A a94 276B a95 2774 "
    "a96 2775 a97 275B a98 275C a99 275D aacute 00E1 abreve 0103 abreveacute 1EAF abrevecyrillic 04D1 "
    "abrevedotbelow 1EB7 abrevegrave 1EB1 abrevehookabove 1EB3 abrevetilde 1EB5 acaron 01CE acircumflex 00E2 "
    "acircumflexacute 1EA5 acircumflexdotbelow 1EAD acircumflexgrave 1EA7 acircumflexhookabove 1EA9 "
    "acircumflextilde 1EAB acute 00B4 acutebelowcmb 0317 acutecmb 0301 acutecomb 0301 acutelowmod 02CF "
    "acutetonecmb 0341 acyrillic 0430 adblgrave 0201 adieresis 00E4 adieresiscyrillic 04D3 adieresismacron "
    "01DF adotbelow 1EA1 adotmacron 01E1 ae 00E6 aeacute 01FD aemacron 01E3 afii00208 2015 afii08941 20A4 "
    "afii10017 0410 afii10018 0411 afii10019 0412 afii10020 0413 afii10021 0414 afii10022 0415 afii10023 0401 "
    "afii10024 0416 afii10025 0417 afii10026 0418 afii10027 0419 afii10028 041A afii10029 041B afii10030 041C "
    "afii10031 041D afii10032 041E afii10033 041F afii10034 0420 afii10035 0421 afii10036 0422 afii10037 0423 "
    "afii10038 0424 afii10039 0425 afii10040 0426 afii10041 0427 afii10042 0428 afii10043 0429 afii10044 042A "
    "afii10045 042B afii10046 042C afii10047 042D afii10048 042E afii10049 042F afii10050 0490 afii10051 0402 "
    "afii10052 0403 afii10053 0404 afii10054 0405 afii10055 0406 afii10056 0407 afii10057 0408 afii10058 0409 "
    "afii10059 040A afii10060 040B afii10061 040C afii10062 040E afii10065 0430 afii10066 0431 afii10067 0432 "
    "afii10068 0433 afii10069 0434 afii10070 0435 afii10071 0451 afii10072 0436 afii10073 0437 afii10074 0438 "
    "afii10075 0439 afii10076 043A afii10077 043B afii10078 043C afii10079 043D afii10080 043E afii10081 043F "
    "afii10082 0440 afii10083 0441 afii10084 0442 afii10085 0443 afii10086 0444 afii10087 0445 afii10088 0446 "
    "afii10089 0447 afii10090 0448 afii10091 0449 afii10092 044A afii10093 044B afii10094 044C afii10095 044D "
    "afii10096 044E afii10097 044F afii10098 0491 afii10099 0452 afii10100 0453 afii10101 0454 afii10102 0455 "
    "afii10103 0456 afii10104 0457 afii10105 0458 afii10106 0459 afii10107 045A afii10108 045B afii10109 045C "
    "afii10110 045E afii10145 040F afii10146 0462 afii10147 0472 afii10148 0474 afii10193 045F afii10194 0463 "
    "afii10195 0473 afii10196 0475 afii10846 04D9 afii299 200E afii300 200F afii301 200D afii57636 20AA "
    "afii57929 02BC afii61248 2105 afii61289 2113 afii61352 2116 afii61573 202C afii61574 202D afii61575 202E "
    "afii61664 200C afii64937 02BD agrave 00E0 ahookabove 1EA3 aiecyrillic 04D5 ainvertedbreve 0203 aleph 2135 "
    "alpha 03B1 alphatonos 03AC amacron 0101 ampersand 0026 ampersandsmall F726 angle 2220 angleleft 2329 "
    "angleright 232A angstrom 212B anoteleia 0387 aogonek 0105 apostrophemod 02BC approxequal 2248 "
    "arighthalfring 1E9A aring 00E5 aringacute 01FB aringbelow 1E01 arrowboth 2194 arrowdblboth 21D4 "
    "arrowdbldown 21D3 arrowdblleft 21D0 arrowdblright 21D2 arrowdblup 21D1 arrowdown 2193 arrowheaddownmod "
    "02C5 arrowheadleftmod 02C2 arrowheadrightmod 02C3 arrowheadupmod 02C4 arrowhorizex F8E7 arrowleft 2190 "
    "arrowright 2192 arrowup 2191 arrowvertex F8E6 asciicircum 005E asciitilde 007E ascript 0251 ascriptturned "
    "0252 asterisk 002A asteriskmath 2217 asterism 2042 asuperior F6E9 at 0040 atilde 00E3 aturned 0250 b 0062 "
    "backslash 005C bar 007C bdotaccent 1E03 bdotbelow 1E05 becyrillic 0431 beta 03B2 betasymbolgreek 03D0 "
    "bhook 0253 bilabialclick 0298 blinebelow 1E07 braceex F8F4 braceleft 007B braceleftbt F8F3 braceleftmid "
    "F8F2 bracelefttp F8F1 braceright 007D bracerightbt F8FE bracerightmid F8FD bracerighttp F8FC bracketleft "
    "005B bracketleftbt F8F0 bracketleftex F8EF bracketlefttp F8EE bracketright 005D bracketrightbt F8FB "
    "bracketrightex F8FA bracketrighttp F8F9 breve 02D8 brevebelowcmb 032E brevecmb 0306 breveinvertedbelowcmb "
    "032F breveinvertedcmb 0311 breveinverteddoublecmb 0361 bridgebelowcmb 032A bridgeinvertedbelowcmb 033A "
    "brokenbar 00A6 bstroke 0180 bsuperior F6EA btopbar 0183 bullet 2022 c 0063 cacute 0107 candrabinducmb "
    "0310 careof 2105 caron 02C7 caronbelowcmb 032C caroncmb 030C carriagereturn 21B5 ccaron 010D ccedilla "
    "00E7 ccedillaacute 1E09 ccircumflex 0109 ccurl 0255 cdot 010B cdotaccent 010B cedilla 00B8 cedillacmb "
    "0327 cent 00A2 centigrade 2103 centinferior F6DF centoldstyle F7A2 centsuperior F6E0 cheabkhasiancyrillic "
    "04BD checyrillic 0447 chedescenderabkhasiancyrillic 04BF chedescendercyrillic 04B7 chedieresiscyrillic "
    "04F5 chekhakassiancyrillic 04CC cheverticalstrokecyrillic 04B9 chi 03C7 chook 0188 circlemultiply 2297 "
    "circleplus 2295 circumflex 02C6 circumflexbelowcmb 032D circumflexcmb 0302 clickalveolar 01C2 clickdental "
    "01C0 clicklateral 01C1 clickretroflex 01C3 club 2663 colon 003A colonmonetary 20A1 colonsign 20A1 "
    "colontriangularhalfmod 02D1 colontriangularmod 02D0 comma 002C commaabovecmb 0313 commaaboverightcmb 0315 "
    "commainferior F6E1 commareversedabovecmb 0314 commareversedmod 02BD commasuperior F6E2 "
    "commaturnedabovecmb 0312 commaturnedmod 02BB congruent 2245 controlACK 0006 controlBEL 0007 controlBS "
    "0008 controlCAN 0018 controlCR 000D controlDC1 0011 controlDC2 0012 controlDC3 0013 controlDC4 0014 "
    "controlDEL 007F controlDLE 0010 controlEM 0019 controlENQ 0005 controlEOT 0004 controlESC 001B controlETB "
    "0017 controlETX 0003 controlFF 000C controlFS 001C controlGS 001D controlHT 0009 controlLF 000A "
    "controlNAK 0015 controlRS 001E controlSI 000F controlSO 000E controlSOT 0002 controlSTX 0001 controlSUB "
    "001A controlSYN 0016 controlUS 001F controlVT 000B copyright 00A9 copyrightsans F8E9 copyrightserif F6D9 "
    "cruzeiro 20A2 cstretched 0297 currency 00A4 d 0064 dagger 2020 daggerdbl 2021 dasiapneumatacyrilliccmb "
    "0485 dblarchinvertedbelowcmb 032B dblgravecmb 030F dbllowline 2017 dbllowlinecmb 0333 dbloverlinecmb 033F "
    "dblprimemod 02BA dblverticalbar 2016 dblverticallineabovecmb 030E dcaron 010F dcedilla 1E11 "
    "dcircumflexbelow 1E13 dcroat 0111 ddotaccent 1E0B ddotbelow 1E0D decyrillic 0434 degree 00B0 deicoptic "
    "03EF delta 03B4 deltaturned 018D dezh 02A4 dhook 0257 dialytikatonos 0385 dialytikatonoscmb 0344 diamond "
    "2666 dieresis 00A8 dieresisbelowcmb 0324 dieresiscmb 0308 dieresistonos 0385 divide 00F7 djecyrillic 0452 "
    "dlinebelow 1E0F dmacron 0111 dollar 0024 dollarinferior F6E3 dollaroldstyle F724 dollarsuperior F6E4 dong "
    "20AB dotaccent 02D9 dotaccentcmb 0307 dotbelowcmb 0323 dotbelowcomb 0323 dotlessi 0131 dotlessjstrokehook "
    "0284 dotmath 22C5 downtackbelowcmb 031E downtackmod 02D5 dsuperior F6EB dtail 0256 dtopbar 018C dz 01F3 "
    "dzaltone 02A3 dzcaron 01C6 dzcurl 02A5 dzeabkhasiancyrillic 04E1 dzecyrillic 0455 dzhecyrillic 045F e "
    "0065 eacute 00E9 ebreve 0115 ecaron 011B ecedillabreve 1E1D ecircumflex 00EA ecircumflexacute 1EBF "
    "ecircumflexbelow 1E19 ecircumflexdotbelow 1EC7 ecircumflexgrave 1EC1 ecircumflexhookabove 1EC3 "
    "ecircumflextilde 1EC5 ecyrillic 0454 edblgrave 0205 edieresis 00EB edot 0117 edotaccent 0117 edotbelow "
    "1EB9 efcyrillic 0444 egrave 00E8 ehookabove 1EBB eight 0038 eightinferior 2088 eightoldstyle F738 "
    "eightroman 2177 eightsuperior 2078 einvertedbreve 0207 eiotifiedcyrillic 0465 elcyrillic 043B element "
    "2208 elevenroman 217A ellipsis 2026 emacron 0113 emacronacute 1E17 emacrongrave 1E15 emcyrillic 043C "
    "emdash 2014 emptyset 2205 encyrillic 043D endash 2013 endescendercyrillic 04A3 eng 014B enghecyrillic "
    "04A5 enhookcyrillic 04C8 enspace 2002 eogonek 0119 eopen 025B eopenclosed 029A eopenreversed 025C "
    "eopenreversedclosed 025E eopenreversedhook 025D epsilon 03B5 epsilontonos 03AD equal 003D equalsuperior "
    "207C equivalence 2261 ercyrillic 0440 ereversed 0258 ereversedcyrillic 044D escyrillic 0441 "
    "esdescendercyrillic 04AB esh 0283 eshcurl 0286 eshreversedloop 01AA eshsquatreversed 0285 estimated 212E "
    "esuperior F6EC eta 03B7 etatonos 03AE eth 00F0 etilde 1EBD etildebelow 1E1B eturned 01DD euro 20AC exclam "
    "0021 exclamdbl 203C exclamdown 00A1 exclamdownsmall F7A1 exclamsmall F721 existential 2203 ezh 0292 "
    "ezhcaron 01EF ezhcurl 0293 ezhreversed 01B9 ezhtail 01BA f 0066 fahrenheit 2109 fdotaccent 1E1F feicoptic "
    "03E5 ff FB00 ffi FB03 ffl FB04 fi FB01 figuredash 2012 firsttonechinese 02C9 fitacyrillic 0473 five 0035 "
    "fiveeighths 215D fiveinferior 2085 fiveoldstyle F735 fiveroman 2174 fivesuperior 2075 fl FB02 florin 0192 "
    "four 0034 fourinferior 2084 fouroldstyle F734 fourroman 2173 foursuperior 2074 fourthtonechinese 02CB "
    "fraction 2044,2215 franc 20A3 g 0067 gacute 01F5 gamma 03B3 gammalatinsmall 0263 gammasuperior 02E0 "
    "gangiacoptic 03EB gbreve 011F gcaron 01E7 gcedilla 0123 gcircumflex 011D gcommaaccent 0123 gdot 0121 "
    "gdotaccent 0121 gecyrillic 0433 germandbls 00DF ghemiddlehookcyrillic 0495 ghestrokecyrillic 0493 "
    "gheupturncyrillic 0491 ghook 0260 gjecyrillic 0453 glottalinvertedstroke 01BE glottalstop 0294 "
    "glottalstopinverted 0296 glottalstopmod 02C0 glottalstopreversed 0295 glottalstopreversedmod 02C1 "
    "glottalstopreversedsuperior 02E4 glottalstopstroke 02A1 glottalstopstrokereversed 02A2 gmacron 1E21 "
    "gradient 2207 grave 0060 gravebelowcmb 0316 gravecmb 0300 gravecomb 0300 gravelowmod 02CE gravetonecmb "
    "0340 greater 003E greaterequal 2265 gscript 0261 gstroke 01E5 guillemotleft 00AB guillemotright 00BB "
    "guilsinglleft 2039 guilsinglright 203A h 0068 haabkhasiancyrillic 04A9 hadescendercyrillic 04B3 "
    "hardsigncyrillic 044A hbar 0127 hbrevebelow 1E2B hcedilla 1E29 hcircumflex 0125 hdieresis 1E27 hdotaccent "
    "1E23 hdotbelow 1E25 heart 2665 henghook 0267 hhook 0266 hhooksuperior 02B1 hlinebelow 1E96 hookabovecomb "
    "0309 hookcmb 0309 hookpalatalizedbelowcmb 0321 hookretroflexbelowcmb 0322 horicoptic 03E9 horizontalbar "
    "2015 horncmb 031B hsuperior 02B0 hturned 0265 hungarumlaut 02DD hungarumlautcmb 030B hv 0195 hyphen "
    "002D,00AD hypheninferior F6E5 hyphensuperior F6E6 hyphentwo 2010 i 0069 iacute 00ED iacyrillic 044F "
    "ibreve 012D icaron 01D0 icircumflex 00EE icyrillic 0456 idblgrave 0209 idieresis 00EF idieresisacute 1E2F "
    "idieresiscyrillic 04E5 idotbelow 1ECB iebrevecyrillic 04D7 iecyrillic 0435 igrave 00EC ihookabove 1EC9 "
    "iicyrillic 0438 iinvertedbreve 020B iishortcyrillic 0439 ij 0133 ilde 02DC imacron 012B imacroncyrillic "
    "04E3 infinity 221E integral 222B integralbt 2321 integralex F8F5 integraltp 2320 intersection 2229 "
    "iocyrillic 0451 iogonek 012F iota 03B9 iotadieresis 03CA iotadieresistonos 0390 iotalatin 0269 iotatonos "
    "03AF istroke 0268 isuperior F6ED itilde 0129 itildebelow 1E2D iucyrillic 044E izhitsacyrillic 0475 "
    "izhitsadblgravecyrillic 0477 j 006A jcaron 01F0 jcircumflex 0135 jcrossedtail 029D jdotlessstroke 025F "
    "jecyrillic 0458 jsuperior 02B2 k 006B kabashkircyrillic 04A1 kacute 1E31 kacyrillic 043A "
    "kadescendercyrillic 049B kahookcyrillic 04C4 kappa 03BA kappasymbolgreek 03F0 kastrokecyrillic 049F "
    "kaverticalstrokecyrillic 049D kcaron 01E9 kcedilla 0137 kcommaaccent 0137 kdotbelow 1E33 kgreenlandic "
    "0138 khacyrillic 0445 kheicoptic 03E7 khook 0199 kjecyrillic 045C klinebelow 1E35 koppacyrillic 0481 "
    "koroniscmb 0343 ksicyrillic 046F kturned 029E l 006C lacute 013A lambda 03BB lambdastroke 019B lbar 019A "
    "lbelt 026C lcaron 013E lcedilla 013C lcircumflexbelow 1E3D lcommaaccent 013C ldot 0140 ldotaccent 0140 "
    "ldotbelow 1E37 ldotbelowmacron 1E39 leftangleabovecmb 031A lefttackbelowcmb 0318 less 003C lessequal 2264 "
    "lezh 026E lhookretroflex 026D lira 20A4 lj 01C9 ljecyrillic 0459 llinebelow 1E3B lmiddletilde 026B "
    "logicaland 2227 logicalnot 00AC logicalor 2228 longs 017F lowlinecmb 0332 lozenge 25CA lslash 0142 "
    "lsquare 2113 lsuperior F6EE m 006D macron 00AF,02C9 macronbelowcmb 0331 macroncmb 0304 macronlowmod 02CD "
    "macute 1E3F mdotaccent 1E41 mdotbelow 1E43 mhook 0271 middot 00B7 minus 2212 minusbelowcmb 0320 minusmod "
    "02D7 minute 2032 mlonglegturned 0270 msuperior F6EF mturned 026F mu 00B5,03BC mu1 00B5 mugreek 03BC "
    "multiply 00D7 n 006E nacute 0144 napostrophe 0149 nbspace 00A0 ncaron 0148 ncedilla 0146 ncircumflexbelow "
    "1E4B ncommaaccent 0146 ndotaccent 1E45 ndotbelow 1E47 newsheqelsign 20AA nhookleft 0272 nhookretroflex "
    "0273 nine 0039 nineinferior 2089 nineoldstyle F739 nineroman 2178 ninesuperior 2079 nj 01CC njecyrillic "
    "045A nlegrightlong 019E nlinebelow 1E49 nonbreakingspace 00A0 notelement 2209 notequal 2260 notsubset "
    "2284 nsuperior 207F ntilde 00F1 nu 03BD numbersign 0023 numeralsigngreek 0374 numeralsignlowergreek 0375 "
    "numero 2116 o 006F oacute 00F3 obarred 0275 obarredcyrillic 04E9 obarreddieresiscyrillic 04EB obreve 014F "
    "ocaron 01D2 ocircumflex 00F4 ocircumflexacute 1ED1 ocircumflexdotbelow 1ED9 ocircumflexgrave 1ED3 "
    "ocircumflexhookabove 1ED5 ocircumflextilde 1ED7 ocyrillic 043E odblacute 0151 odblgrave 020D odieresis "
    "00F6 odieresiscyrillic 04E7 odotbelow 1ECD oe 0153 ogonek 02DB ogonekcmb 0328 ograve 00F2 ohookabove 1ECF "
    "ohorn 01A1 ohornacute 1EDB ohorndotbelow 1EE3 ohorngrave 1EDD ohornhookabove 1EDF ohorntilde 1EE1 "
    "ohungarumlaut 0151 oi 01A3 oinvertedbreve 020F omacron 014D omacronacute 1E53 omacrongrave 1E51 omega "
    "03C9 omega1 03D6 omegacyrillic 0461 omegalatinclosed 0277 omegaroundcyrillic 047B omegatitlocyrillic 047D "
    "omegatonos 03CE omicron 03BF omicrontonos 03CC one 0031 onedotenleader 2024 oneeighth 215B onefitted F6DC "
    "onehalf 00BD oneinferior 2081 oneoldstyle F731 onequarter 00BC oneroman 2170 onesuperior 00B9 onethird "
    "2153 oogonek 01EB oogonekmacron 01ED oopen 0254 ordfeminine 00AA ordmasculine 00BA oslash 00F8 "
    "oslashacute 01FF ostrokeacute 01FF osuperior F6F0 otcyrillic 047F otilde 00F5 otildeacute 1E4D "
    "otildedieresis 1E4F overline 203E overlinecmb 0305 overscore 00AF p 0070 pacute 1E55 "
    "palatalizationcyrilliccmb 0484 palochkacyrillic 04C0 paragraph 00B6 parenleft 0028 parenleftbt F8ED "
    "parenleftex F8EC parenleftinferior 208D parenleftsuperior 207D parenlefttp F8EB parenright 0029 "
    "parenrightbt F8F8 parenrightex F8F7 parenrightinferior 208E parenrightsuperior 207E parenrighttp F8F6 "
    "partialdiff 2202 pdotaccent 1E57 pecyrillic 043F pemiddlehookcyrillic 04A7 percent 0025 period 002E "
    "periodcentered 00B7,2219 periodinferior F6E7 periodsuperior F6E8 perispomenigreekcmb 0342 perpendicular "
    "22A5 perthousand 2030 peseta 20A7 phi 03C6 phi1 03D5 philatin 0278 phisymbolgreek 03D5 phook 01A5 pi 03C0 "
    "pisymbolgreek 03D6 plus 002B plusbelowcmb 031F plusminus 00B1 plusmod 02D6 plussuperior 207A prescription "
    "211E primemod 02B9 primereversed 2035 product 220F propersubset 2282 propersuperset 2283 proportional "
    "221D psi 03C8 psicyrillic 0471 psilipneumatacyrilliccmb 0486 q 0071 qhook 02A0 question 003F questiondown "
    "00BF questiondownsmall F7BF questiongreek 037E questionsmall F73F quotedbl 0022 quotedblbase 201E "
    "quotedblleft 201C quotedblright 201D quoteleft 2018 quoteleftreversed 201B quotereversed 201B quoteright "
    "2019 quoterightn 0149 quotesinglbase 201A quotesingle 0027 r 0072 racute 0155 radical 221A radicalex F8E5 "
    "ramshorn 0264 rcaron 0159 rcedilla 0157 rcommaaccent 0157 rdblgrave 0211 rdotaccent 1E59 rdotbelow 1E5B "
    "rdotbelowmacron 1E5D referencemark 203B reflexsubset 2286 reflexsuperset 2287 registered 00AE "
    "registersans F8E8 registerserif F6DA rfishhook 027E rfishhookreversed 027F rho 03C1 rhook 027D "
    "rhookturned 027B rhookturnedsuperior 02B5 rhosymbolgreek 03F1 rhotichookmod 02DE righttackbelowcmb 0319 "
    "ring 02DA ringbelowcmb 0325 ringcmb 030A ringhalfleft 02BF ringhalfleftbelowcmb 031C ringhalfleftcentered "
    "02D3 ringhalfright 02BE ringhalfrightbelowcmb 0339 ringhalfrightcentered 02D2 rinvertedbreve 0213 "
    "rlinebelow 1E5F rlongleg 027C rlonglegturned 027A rsuperior F6F1 rturned 0279 rturnedsuperior 02B4 rupiah "
    "F6DD s 0073 sacute 015B sacutedotaccent 1E65 scaron 0161 scarondotaccent 1E67 scedilla 015F schwa 0259 "
    "schwacyrillic 04D9 schwadieresiscyrillic 04DB schwahook 025A scircumflex 015D scommaaccent 0219 "
    "sdotaccent 1E61 sdotbelow 1E63 sdotbelowdotaccent 1E69 seagullbelowcmb 033C second 2033 secondtonechinese "
    "02CA section 00A7 semicolon 003B seven 0037 seveneighths 215E seveninferior 2087 sevenoldstyle F737 "
    "sevenroman 2176 sevensuperior 2077 sfthyphen 00AD shacyrillic 0448 shchacyrillic 0449 sheicoptic 03E3 "
    "sheqel 20AA sheqelhebrew 20AA shhacyrillic 04BB shimacoptic 03ED shook 0282 sigma 03C3 sigma1 03C2 "
    "sigmafinal 03C2 sigmalunatesymbolgreek 03F2 similar 223C six 0036 sixinferior 2086 sixoldstyle F736 "
    "sixroman 2175 sixsuperior 2076 slash 002F slong 017F slongdotaccent 1E9B softhyphen 00AD softsigncyrillic "
    "044C soliduslongoverlaycmb 0338 solidusshortoverlaycmb 0337 space 0020,00A0 spacehackarabic 0020 spade "
    "2660 squarebelowcmb 033B ssuperior F6F2 sterling 00A3 strokelongoverlaycmb 0336 strokeshortoverlaycmb "
    "0335 suchthat 220B summation 2211 t 0074 tau 03C4 tbar 0167 tcaron 0165 tccurl 02A8 tcedilla 0163 "
    "tcircumflexbelow 1E71 tcommaaccent 0163,021B tdieresis 1E97 tdotaccent 1E6B tdotbelow 1E6D tecyrillic "
    "0442 tedescendercyrillic 04AD telephone 2121 tenroman 2179 tesh 02A7 tetsecyrillic 04B5 therefore 2234 "
    "theta 03B8 theta1 03D1 thetasymbolgreek 03D1 thook 01AD thorn 00FE thousandcyrillic 0482 three 0033 "
    "threeeighths 215C threeinferior 2083 threeoldstyle F733 threequarters 00BE threequartersemdash F6DE "
    "threeroman 2172 threesuperior 00B3 tilde 02DC tildebelowcmb 0330 tildecmb 0303 tildecomb 0303 "
    "tildedoublecmb 0360 tildeoverlaycmb 0334 tildeverticalcmb 033E titlocyrilliccmb 0483 tlinebelow 1E6F "
    "tonebarextrahighmod 02E5 tonebarextralowmod 02E9 tonebarhighmod 02E6 tonebarlowmod 02E8 tonebarmidmod "
    "02E7 tonefive 01BD tonesix 0185 tonetwo 01A8 tonos 0384 tpalatalhook 01AB trademark 2122 trademarksans "
    "F8EA trademarkserif F6DB tretroflexhook 0288 ts 02A6 tsecyrillic 0446 tshecyrillic 045B tsuperior F6F3 "
    "tturned 0287 twelveroman 217B two 0032 twodotenleader 2025 twodotleader 2025 twoinferior 2082 twooldstyle "
    "F732 tworoman 2171 twostroke 01BB twosuperior 00B2 twothirds 2154 u 0075 uacute 00FA ubar 0289 ubreve "
    "016D ucaron 01D4 ucircumflex 00FB ucircumflexbelow 1E77 ucyrillic 0443 udblacute 0171 udblgrave 0215 "
    "udieresis 00FC udieresisacute 01D8 udieresisbelow 1E73 udieresiscaron 01DA udieresiscyrillic 04F1 "
    "udieresisgrave 01DC udieresismacron 01D6 udotbelow 1EE5 ugrave 00F9 uhookabove 1EE7 uhorn 01B0 uhornacute "
    "1EE9 uhorndotbelow 1EF1 uhorngrave 1EEB uhornhookabove 1EED uhorntilde 1EEF uhungarumlaut 0171 "
    "uhungarumlautcyrillic 04F3 uinvertedbreve 0217 ukcyrillic 0479 umacron 016B umacroncyrillic 04EF "
    "umacrondieresis 1E7B underscore 005F underscoredbl 2017 union 222A universal 2200 uogonek 0173 upsilon "
    "03C5 upsilondieresis 03CB upsilondieresistonos 03B0 upsilonlatin 028A upsilontonos 03CD uptackbelowcmb "
    "031D uptackmod 02D4 uring 016F ushortcyrillic 045E ustraightcyrillic 04AF ustraightstrokecyrillic 04B1 "
    "utilde 0169 utildeacute 1E79 utildebelow 1E75 v 0076 vdotbelow 1E7F vecyrillic 0432 verticalbar 007C "
    "verticallineabovecmb 030D verticallinebelowcmb 0329 verticallinelowmod 02CC verticallinemod 02C8 vhook "
    "028B vtilde 1E7D vturned 028C w 0077 wacute 1E83 wcircumflex 0175 wdieresis 1E85 wdotaccent 1E87 "
    "wdotbelow 1E89 weierstrass 2118 wgrave 1E81 won 20A9 wring 1E98 wsuperior 02B7 wturned 028D wynn 01BF x "
    "0078 xabovecmb 033D xdieresis 1E8D xdotaccent 1E8B xi 03BE xsuperior 02E3 y 0079 yacute 00FD yatcyrillic "
    "0463 ycircumflex 0177 ydieresis 00FF ydotaccent 1E8F ydotbelow 1EF5 yen 00A5 yericyrillic 044B "
    "yerudieresiscyrillic 04F9 ygrave 1EF3 yhook 01B4 yhookabove 1EF7 yicyrillic 0457 yotgreek 03F3 "
    "ypogegrammeni 037A ypogegrammenigreekcmb 0345 yr 01A6 yring 1E99 ysuperior 02B8 ytilde 1EF9 yturned 028E "
    "yusbigcyrillic 046B yusbigiotifiedcyrillic 046D yuslittlecyrillic 0467 yuslittleiotifiedcyrillic 0469 z "
    "007A zacute 017A zcaron 017E zcircumflex 1E91 zcurl 0291 zdot 017C zdotaccent 017C zdotbelow 1E93 "
    "zecyrillic 0437 zedescendercyrillic 0499 zedieresiscyrillic 04DF zero 0030 zeroinferior 2080 zerooldstyle "
    "F730 zerosuperior 2070 zerowidthnonjoiner 200C zerowidthspace 200B zeta 03B6 zhebrevecyrillic 04C2 "
    "zhecyrillic 0436 zhedescendercyrillic 0497 zhedieresiscyrillic 04DD zlinebelow 1E95 zretroflexhook 0290 "
    "zstroke 01B6 ";

// ---- Glyph names to characters

bool hex_digits(std::string_view s, uint32_t& out) {
  // Eight hex digits fill 32 bits exactly, so refusing longer input keeps the sum below from
  // overflowing. Empty input is refused, as it would otherwise read as 0.
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    // Both letter cases are taken; a character that is no hex digit gives -1 and fails the whole
    // string, so "20AG" is not read as 20A.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    // Traced for "20AC": 2, then 32, then 522, then 8364, which is 0x20AC.
    v = v * 16 + static_cast<uint32_t>(d);
  }
  // Written only once the whole string has been read, so a caller's value is untouched on failure.
  out = v;
  return true;
}

// Surrogates (0xD800 to 0xDFFF) are halves of UTF-16 pairs and no characters by themselves, so a
// glyph name or a range that yields one must not pass it on.
bool scalar_value(uint32_t v) { return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); }

// One name of kGlyphList. The name is a view into that literal, which lives as long as the
// process; cp[1] is 0 when the name has a single character.
struct GlyphEntry {
  std::string_view name;
  char32_t cp[2];
};

// Parsed on the first call and kept. The initialization of a local static is guarded by the
// language, so threads that get here together see one finished list, and it is not changed
// afterwards.
const std::vector<GlyphEntry>& glyph_list() {
  static const std::vector<GlyphEntry> list = [] {
    std::vector<GlyphEntry> out;
    const std::string_view s(kGlyphList);
    size_t i = 0;
    while (i < s.size()) {
      const size_t sp = s.find(' ', i);
      // A last name without a value ends the parse instead of making an entry.
      if (sp == std::string_view::npos) break;
      size_t end = s.find(' ', sp + 1);
      if (end == std::string_view::npos) end = s.size();
      // "Delta 2206,0394" becomes the name Delta with the characters 0x2206 and 0x0394, in that
      // order; the first is the one preferred where only one is wanted.
      GlyphEntry e{s.substr(i, sp - i), {0, 0}};
      std::string_view values = s.substr(sp + 1, end - sp - 1);
      // No more than two values fit an entry. When there is no comma, substr up to npos takes the
      // whole rest and the loop ends on the emptied view.
      for (int k = 0; k < 2 && !values.empty(); ++k) {
        const size_t comma = values.find(',');
        uint32_t v = 0;
        if (hex_digits(values.substr(0, comma), v)) e.cp[k] = v;
        values = comma == std::string_view::npos ? std::string_view() : values.substr(comma + 1);
      }
      // Entries whose first value did not parse are left out, so name_unicode can return cp[0]
      // without testing it.
      if (!e.name.empty() && e.cp[0]) out.push_back(e);
      i = end + 1;
    }
    // name_unicode searches this list by halves with the same comparison, plain byte order, in
    // which capitals come before small letters. The table's own order is therefore free.
    std::sort(out.begin(), out.end(), [](const GlyphEntry& a, const GlyphEntry& b) { return a.name < b.name; });
    return out;
  }();
  return list;
}

// The characters a glyph name stands for (0 to 2, lookalikes after the first).
int name_unicode(std::string_view name, char32_t out[2]) {
  // A return of 0 leaves out as it was, so callers must go by the count and not by what the array
  // holds.
  if (name.empty() || name == ".notdef") return 0;
  const auto& list = glyph_list();
  auto it = std::lower_bound(list.begin(), list.end(), name,
                             [](const GlyphEntry& e, std::string_view n) { return e.name < n; });
  if (it != list.end() && it->name == name) {
    out[0] = it->cp[0];
    out[1] = it->cp[1];
    // The second character is 0 when the table gave only one, which makes the count: "hyphen"
    // returns 2 (002D and 00AD), "comma" returns 1.
    return it->cp[1] ? 2 : 1;
  }
  uint32_t v = 0;
  // The form "uni" with exactly four digits: uni20AC gives U+20AC. A name joining several units,
  // such as uni00410308, has another length and ends with 0, since it does not stand for one
  // character.
  if (name.size() == 7 && name.substr(0, 3) == "uni" && hex_digits(name.substr(3), v) && scalar_value(v)) {
    out[0] = v;
    return 1;
  }
  // The form "u" with four to six digits, for characters beyond four digits too: u1F600 gives
  // U+1F600. The table is asked first, so listed names that begin with u are not mistaken for this
  // form.
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u' && hex_digits(name.substr(1), v) && scalar_value(v)) {
    out[0] = v;
    return 1;
  }
  // A suffix (a.sc, one.oldstyle) names a form of its base glyph.
  const size_t dot = name.find('.');
  // The cut is at the first dot, so the shortened name has none and the recursion goes one step
  // deep. uni0041.alt is looked up as uni0041 and gives A. A name that starts with a dot is not
  // cut, as nothing would be left before it.
  if (dot != std::string_view::npos && dot > 0) return name_unicode(name.substr(0, dot), out);
  return 0;
}

// The characters for which a glyph without contours is a proper glyph. read_simple and holds use
// this to tell a blank that is meant from a glyph the font program left empty.
bool is_space(char32_t c) {
  return c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// ---- Encodings

using Names = std::array<std::string, 256>;

// Reads the number-and-name notation of the tables above into 256 slots; a slot no name reached
// stays an empty string, which the callers read as "this code names nothing".
Names parse_encoding(const char* text) {
  Names names;
  const std::string_view s(text);
  size_t i = 0;
  int code = 0;
  while (i < s.size()) {
    size_t end = s.find(' ', i);
    if (end == std::string_view::npos) end = s.size();
    const std::string_view tok = s.substr(i, end - i);
    // Two spaces in a row would give an empty token, whose first character must not be read.
    if (!tok.empty()) {
      // A token is a number if its first character is a digit, so these tables cannot hold a glyph
      // name that begins with one. Names that run past code 255 are dropped by the range test of
      // the other branch.
      if (std::isdigit(static_cast<unsigned char>(tok[0]))) code = std::atoi(std::string(tok).c_str());
      else if (code >= 0 && code < 256) names[static_cast<size_t>(code++)] = std::string(tok);
    }
    i = end + 1;
  }
  return names;
}

// The values are indexes into the array in encoding(): the order here and the order of the tables
// there must stay the same.
enum class Enc { Standard, WinAnsi, MacRoman, MacExpert, PdfDoc, Symbol, ZapfDingbats };

// The tables are parsed together on the first call and kept, so the reference stays good for the
// life of the process. read_simple copies the one it takes before writing /Differences over it.
const Names& encoding(Enc e) {
  static const std::array<Names, 7> all = {parse_encoding(kStandard),  parse_encoding(kWinAnsi),
                                           parse_encoding(kMacRoman),  parse_encoding(kMacExpert),
                                           parse_encoding(kPdfDoc),    parse_encoding(kSymbol),
                                           parse_encoding(kZapfDingbats)};
  return all[static_cast<size_t>(e)];
}

// The names carry the slash that QPDF keeps on them. An unknown name gives nothing, and
// read_simple then goes on as if no base encoding were given: to the program's own encoding or the
// default for the kind of font.
std::optional<Enc> encoding_named(const std::string& name) {
  if (name == "/StandardEncoding") return Enc::Standard;
  if (name == "/WinAnsiEncoding") return Enc::WinAnsi;
  if (name == "/MacRomanEncoding") return Enc::MacRoman;
  if (name == "/MacExpertEncoding") return Enc::MacExpert;
  if (name == "/PDFDocEncoding") return Enc::PdfDoc;
  return std::nullopt;
}

// Where a glyph name sits in MacRomanEncoding (a TrueType's (1,0) cmap is indexed so).
std::optional<int> mac_roman_code(const std::string& name) {
  // The table turned round once, on first use, so each lookup by name is a single hash access.
  static const std::unordered_map<std::string, int> codes = [] {
    std::unordered_map<std::string, int> m;
    const Names& n = encoding(Enc::MacRoman);
    // Codes go upwards and emplace keeps what is already there, so a name listed twice keeps its
    // lowest code: "space" gives 32, not 202.
    for (int c = 0; c < 256; ++c)
      if (!n[static_cast<size_t>(c)].empty()) m.emplace(n[static_cast<size_t>(c)], c);
    return m;
  }();
  auto it = codes.find(name);
  return it == codes.end() ? std::nullopt : std::optional<int>(it->second);
}

// ---- Numbers read from the font: checked before any conversion, whatever their size.

std::optional<double> number_in(QPDFObjectHandle o, double lo, double hi) {
  // Anything but a number, including a missing key, gives nothing, so callers need not test for
  // null before asking.
  if (!o.isNumber()) return std::nullopt;
  const double v = o.getNumericValue();
  // A value out of range is refused and not clamped, so damage is seen as a missing number and the
  // caller's default takes over. The finite test comes first because comparisons with NaN are
  // false and would let it through.
  if (!std::isfinite(v) || v < lo || v > hi) return std::nullopt;
  return v;
}

// A whole number (a real truncated) within [lo, hi]; lo and hi within ±2^53.
std::optional<int64_t> whole_in(QPDFObjectHandle o, int64_t lo, int64_t hi) {
  // The range is tested before the fraction is cut off: with a range of 0 to 255, 254.9 gives 254,
  // but 255.5 and -0.5 are refused. Within 2^53 the bounds convert to double exactly.
  const auto v = number_in(o, static_cast<double>(lo), static_cast<double>(hi));
  if (!v) return std::nullopt;
  return static_cast<int64_t>(std::trunc(*v));
}

constexpr double kMaxWidth = 1e7;  // glyph-space advances beyond this are damage, not widths

// ---- Text strings

char32_t pdf_doc_char(unsigned char b) {
  // For the bytes 0x18 to 0x1F, in order; the other bytes below 0x80 are their own characters.
  static const char16_t low[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  // For the bytes 0x80 to 0xA0, in order. The 0 stands at 0x9F, which has no character of its own.
  static const char16_t high[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                    0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                    0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                    0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};
  if (b >= 0x18 && b <= 0x1F) return low[b - 0x18];
  // The zero entry fails this test, so 0x9F falls through to the last return and comes out as
  // U+009F.
  if (b >= 0x80 && b <= 0xA0 && high[b - 0x80]) return high[b - 0x80];
  return b;  // the rest as in Latin-1; undefined bytes too, as viewers show them
}

// Reads code units of the given byte order, without their mark, into whole characters. Damage does
// not stop it: each unit that makes no character becomes U+FFFD, so the text around it survives.
std::u32string utf16(std::string_view s, bool big) {
  std::u32string out;
  out.reserve(s.size() / 2);
  // Reads the two bytes at i. It does no check of its own: the loop condition covers the first
  // unit and the i + 3 test the second.
  auto unit = [&](size_t i) {
    const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    return static_cast<char32_t>(big ? (a << 8 | b) : (b << 8 | a));
  };
  size_t i = 0;
  for (; i + 1 < s.size(); i += 2) {
    const char32_t u = unit(i);
    // A high surrogate counts only if a whole unit follows it; otherwise it is replaced below as a
    // lone half.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
      const char32_t v = unit(i + 2);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        // Each half carries ten bits. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        out += 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
        // Steps over the second half; the loop's own step covers the first.
        i += 2;
        continue;
      }
    }
    // A half without its partner. After a high surrogate with the wrong successor only the high
    // one is replaced, and the successor is read again as a unit of its own.
    out += u >= 0xD800 && u <= 0xDFFF ? U'\uFFFD' : u;
  }
  if (i < s.size()) out += U'\uFFFD';  // half a unit
  return out;
}

// Strict decoding: overlong forms, surrogates and values past U+10FFFF are refused, as are
// sequences cut off by the end of the string. Every refusal costs one byte and gives one U+FFFD.
std::u32string utf8(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // How many continuation bytes the lead byte promises; -1 for a byte that can start no
    // character, such as 0x82 or 0xFF.
    int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // The payload bits of the lead byte. For E2 82 AC it is 2, and two rounds of the loop below
    // make it 0x82 and then 0x20AC.
    char32_t c = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
    // The sequence must lie wholly inside the string. The sign is tested first, as casting -1 to
    // size_t would give a huge number.
    bool ok = more >= 0 && i + static_cast<size_t>(more) < s.size();
    for (int k = 1; ok && k <= more; ++k) {
      const auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((n & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (n & 0x3F);
    }
    // The smallest value that needs each length. C0 80 decodes to 0, which is below 0x80, and is
    // refused as overlong.
    static const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    // ok must stay the first test: it is false when more is -1, which would be no index into
    // least.
    if (ok && (c < least[more] || !scalar_value(c))) ok = false;
    if (!ok) {
      out += U'\uFFFD';
      // Only one byte is passed over, so decoding picks up again at the next possible lead byte:
      // E2 82 41 gives two U+FFFD and then A, where skipping the promised length would lose the A.
      ++i;
      continue;
    }
    out += c;
    i += static_cast<size_t>(more) + 1;
  }
  return out;
}

// The first bytes choose the reading: FE FF is big-endian UTF-16, FF FE little-endian, EF BB BF
// UTF-8, and text without a mark is PDFDocEncoding, one byte a character. The mark is not part of
// the result.
std::u32string decode_text(std::string_view b) {
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF)
    return utf16(b.substr(2), true);
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE)
    return utf16(b.substr(2), false);
  if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") return utf8(b.substr(3));
  std::u32string out;
  out.reserve(b.size());
  for (char c : b) out += pdf_doc_char(static_cast<unsigned char>(c));
  return out;
}

// ---- CMaps (ToUnicode and embedded encodings)

struct Tok {
  // The default kind is End, so an empty Tok is the end marker. Lexer::next returns it at the end
  // of the data and the loops in parse_cmap stop on it.
  enum Kind { End, Bytes, Name, Word, Open, Close } kind = End;
  std::string text;
};

// A CMap's tokens as QPDF's tokenizer reads them: strings (literal or hex) as their bytes, names as
// QPDF keys them, "[" and "]"; numbers and other words as written. Comments, dictionary and
// procedure delimiters are passed over, and so is what the tokenizer cannot read.
class Lexer {
 public:
  // Reads from the text through QPDF's own input source, which keeps the position, so each call of
  // next goes on where the last one stopped. With allowEOF the end of the data arrives as a token
  // and not as an error.
  explicit Lexer(const std::string& s) : input_(std::make_shared<BufferInputSource>("CMap", s)) {
    tokenizer_.allowEOF();
  }
  Tok next() {
    using T = QPDFTokenizer;
    for (;;) {
      // The position before the token, to see whether reading it moved forward.
      const qpdf_offset_t at = input_->tell();
      // The last argument allows bad tokens: damage comes back as a token of its own type and is
      // passed over below, where it would otherwise throw and lose the whole CMap.
      const T::Token t = tokenizer_.readToken(input_, "CMap", true);
      // A read that did not advance counts as the end too; without this test, unreadable data
      // could keep the loop going for ever.
      if (t.getType() == T::tt_eof || input_->tell() <= at) return {};
      switch (t.getType()) {
        case T::tt_string: return {Tok::Bytes, t.getValue()};
        case T::tt_name: return {Tok::Name, t.getValue()};
        case T::tt_array_open: return {Tok::Open, {}};
        case T::tt_array_close: return {Tok::Close, {}};
        case T::tt_integer:
        case T::tt_real:
        case T::tt_bool:
        case T::tt_null:
        // The raw spelling is kept because cid_number reads the digits itself and refuses signs
        // and points. Operators such as beginbfchar arrive here as words.
        case T::tt_word: return {Tok::Word, t.getRawValue()};
        default: continue;
      }
    }
  }

 private:
  std::shared_ptr<InputSource> input_;
  QPDFTokenizer tokenizer_;
};

// A code's value from its bytes (1 to 4, big-endian).
std::optional<uint32_t> code_value(const std::string& b) {
  // More than four bytes would not fit the result, and an empty string is no code. The bytes 01 2C
  // give 300. The value alone loses the length, 41 and 0041 both being 0x41, so callers keep the
  // length beside it.
  if (b.empty() || b.size() > 4) return std::nullopt;
  uint32_t v = 0;
  for (char c : b) v = v << 8 | static_cast<unsigned char>(c);
  return v;
}

std::optional<uint32_t> cid_number(const Tok& t) {
  // Ten digits are as many as 4294967295 has, and ten digits cannot overflow the 64-bit sum, so
  // the range needs testing only once, after the loop.
  if (t.kind != Tok::Word || t.text.empty() || t.text.size() > 10) return std::nullopt;
  uint64_t v = 0;
  for (char c : t.text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<uint32_t>(v);
}

// A ToUnicode destination that is one character: UTF-16BE (a single byte by its value) or a glyph name.
std::optional<char32_t> single_char(const Tok& t) {
  // A name token still has its slash, which is cut before the lookup. Only the first character is
  // used; the lookalikes of name_unicode do not count as what the code shows.
  if (t.kind == Tok::Name) {
    char32_t cps[2];
    if (name_unicode(std::string_view(t.text).substr(1), cps) > 0) return cps[0];
    return std::nullopt;
  }
  if (t.kind != Tok::Bytes || t.text.empty()) return std::nullopt;
  // One byte is half a UTF-16 unit, so it is taken by its value: 41 means A.
  if (t.text.size() == 1) return static_cast<unsigned char>(t.text[0]);
  // An odd number of bytes cannot be whole units; the entry is dropped rather than half read.
  if (t.text.size() % 2) return std::nullopt;
  const std::u32string s = utf16(t.text, true);
  // Counted after surrogate pairs are joined, so D83D DE00 passes as one character. A destination
  // of several, as for a ligature's code, is refused: encode looks for a code that shows exactly
  // the character asked for. U+FFFD is what utf16 puts for damage.
  if (s.size() != 1 || s[0] == U'\uFFFD') return std::nullopt;
  return s[0];
}

// What parse_cmap finds, in the order of the data and unchecked for overlaps. A ToUnicode map is
// read for uni, an embedded encoding for space_lengths, cids and use; sorting and settling of
// double entries is left to to_unicode and read_type0.
struct CMap {
  std::vector<size_t> space_lengths;  // the code lengths the codespace ranges declare
  // Codes lo to hi, both included; code lo + k has CID cid + k. len is the length in bytes the
  // codes were written with, by which read_type0 leaves out ranges for codes of another length.
  struct CidRange {
    uint32_t lo, hi, cid;
    size_t len;
  };
  std::vector<CidRange> cids;
  // One code and the one character it shows. The length is kept because the same value written
  // with another length is another code.
  struct Uni {
    uint32_t code;
    size_t len;
    char32_t cp;
    // The order in which entries were read, so that to_unicode can let the last definition of a
    // code win after sorting.
    uint32_t seq;
  };
  std::vector<Uni> uni;
  // With its slash, as QPDF gives names; empty when the CMap builds on no other.
  std::string use;  // the CMap named by usecmap
};

// Codes a single ToUnicode range may give, and all its ranges together: a range over a 4-byte space
// is cut there, so parsing stays proportional to what a real font maps.
constexpr uint64_t kRangeCap = 65536;
// 262144 entries. add_uni drops what comes after, so many ranges together cannot get round the cap
// on one of them.
constexpr size_t kUniCap = 4 * 65536;

// Runs through the tokens as a PostScript reader would, keeping operands until an operator comes.
// The begin... operators hand over to block, which consumes the entries up to the end of the block
// and gives each to the code for that kind. Entries that make no sense are skipped one by one, so
// one damaged line does not cost the rest of the map.
CMap parse_cmap(const std::string& data) {
  CMap m;
  Lexer lx(data);
  // Operands read since the last operator. Only usecmap looks at them, and only at the last.
  std::vector<Tok> ops;
  uint32_t seq = 0;
  // The one way into m.uni, so the cap holds for bfchar and bfrange alike.
  auto add_uni = [&](uint32_t code, size_t len, char32_t cp) {
    if (m.uni.size() < kUniCap) m.uni.push_back({code, len, cp, seq++});
  };
  // Reads the entries of a begin...end block, each of n tokens, handing each to take.
  auto block = [&](const char* end, size_t n, auto take) {
    // The tokens of the entry being read, emptied after each hand-over.
    std::vector<Tok> entry;
    for (;;) {
      Tok t = lx.next();
      if (t.kind == Tok::End) return;
      // Any word beginning with "end" or "begin" closes the block, not only its own end word, so a
      // block whose end is missing does not take the operators after it for entries. The closing
      // word is consumed here and does not reach the main loop.
      if (t.kind == Tok::Word && (t.text == end || t.text.rfind("end", 0) == 0 || t.text.rfind("begin", 0) == 0)) return;
      // For "<0001> <0003> [<0041> <0042> <0043>]" take gets three tokens, the last of kind Open,
      // and the three items beside them. An array ends an entry wherever it stands, which is why
      // the users of block test the number of tokens.
      if (t.kind == Tok::Open) {
        // An array destination: its items in order, as bytes of one token each.
        Tok arr{Tok::Open, {}};
        // Items past the cap are still read, only not kept, so that reading goes on after the
        // closing bracket and not in the middle of the array.
        std::vector<Tok> items;
        for (Tok u = lx.next(); u.kind != Tok::End && u.kind != Tok::Close; u = lx.next())
          if (items.size() < kRangeCap) items.push_back(u);
        entry.push_back(arr);
        take(entry, items);
        entry.clear();
        continue;
      }
      entry.push_back(std::move(t));
      // A full entry without an array: take gets an empty item list, which the kinds without
      // arrays ignore.
      if (entry.size() == n) {
        take(entry, std::vector<Tok>());
        entry.clear();
      }
    }
  };
  for (Tok t = lx.next(); t.kind != Tok::End; t = lx.next()) {
    if (t.kind != Tok::Word) {
      ops.push_back(std::move(t));
      // Four operands are plenty for what is looked at; the limit keeps data without operators
      // from piling up here.
      if (ops.size() > 4) ops.erase(ops.begin());
      continue;
    }
    if (t.text == "begincodespacerange") {
      block("endcodespacerange", 2, [&](const std::vector<Tok>& e, const std::vector<Tok>&) {
        // Only the length matters to the callers, so the bounds themselves are dropped. Both must
        // have the same length, and code_value refuses lengths outside 1 to 4.
        if (e.size() == 2 && e[0].kind == Tok::Bytes && e[1].kind == Tok::Bytes && e[0].text.size() == e[1].text.size() &&
            code_value(e[0].text))
          m.space_lengths.push_back(e[0].text.size());
      });
    } else if (t.text == "beginbfchar") {
      block("endbfchar", 2, [&](const std::vector<Tok>& e, const std::vector<Tok>&) {
        if (e.size() != 2 || e[0].kind != Tok::Bytes) return;
        const auto code = code_value(e[0].text);
        const auto cp = single_char(e[1]);
        // An entry whose destination is not one character adds nothing, and the code then counts
        // as one the map does not mention.
        if (code && cp) add_uni(*code, e[0].text.size(), *cp);
      });
    } else if (t.text == "beginbfrange") {
      block("endbfrange", 3, [&](const std::vector<Tok>& e, const std::vector<Tok>& items) {
        if (e.size() != 3 || e[0].kind != Tok::Bytes || e[1].kind != Tok::Bytes || e[0].text.size() != e[1].text.size())
          return;
        const auto lo = code_value(e[0].text), hi = code_value(e[1].text);
        // A range that runs backwards is skipped; the count below would wrap round.
        if (!lo || !hi || *lo > *hi) return;
        // Counted in 64 bits: 00000000 to FFFFFFFF has 2^32 codes, which would be 0 in 32 bits.
        // The cap then leaves the first 65536 of them.
        const uint64_t count = std::min<uint64_t>(uint64_t(*hi) - *lo + 1, kRangeCap);
        const size_t len = e[0].text.size();
        if (e[2].kind == Tok::Open) {
          // Item k belongs to code lo + k, and the shorter of range and array ends the loop. An
          // item that is not one character leaves its own code out without shifting those after
          // it.
          for (uint64_t k = 0; k < count && k < items.size(); ++k)
            if (const auto cp = single_char(items[k])) add_uni(*lo + static_cast<uint32_t>(k), len, *cp);
        } else if (const auto first = single_char(e[2])) {
          // Consecutive characters from the first: 0010 to 0012 with 0041 maps 0x10 to A, 0x11 to
          // B and 0x12 to C. The loop also stops once the list is full, as further entries would
          // be dropped anyway.
          for (uint64_t k = 0; k < count && m.uni.size() < kUniCap; ++k) {
            const uint64_t cp = uint64_t(*first) + k;
            // Nothing past the last Unicode character can follow, so the range ends here.
            if (cp > 0x10FFFF) break;
            // A range that crosses the surrogates skips them but goes on counting, so the codes
            // after the gap keep their places.
            if (scalar_value(static_cast<uint32_t>(cp))) add_uni(*lo + static_cast<uint32_t>(k), len, static_cast<char32_t>(cp));
          }
        }
      });
    } else if (t.text == "begincidchar") {
      block("endcidchar", 2, [&](const std::vector<Tok>& e, const std::vector<Tok>&) {
        if (e.size() != 2 || e[0].kind != Tok::Bytes) return;
        const auto code = code_value(e[0].text);
        const auto cid = cid_number(e[1]);
        // A single code is stored as a range of one, so read_type0 has only ranges to deal with.
        if (code && cid) m.cids.push_back({*code, *code, *cid, e[0].text.size()});
      });
    } else if (t.text == "begincidrange") {
      block("endcidrange", 3, [&](const std::vector<Tok>& e, const std::vector<Tok>&) {
        if (e.size() != 3 || e[0].kind != Tok::Bytes || e[1].kind != Tok::Bytes || e[0].text.size() != e[1].text.size())
          return;
        const auto lo = code_value(e[0].text), hi = code_value(e[1].text);
        const auto cid = cid_number(e[2]);
        // Unlike bfrange, a CID range is kept as its bounds and not spelled out code by code, so
        // it needs no cap however wide it is.
        if (lo && hi && cid && *lo <= *hi) m.cids.push_back({*lo, *hi, *cid, e[0].text.size()});
      });
    } else if (t.text == "usecmap") {
      // The operand stands before the operator, as in "/Identity-H usecmap", so it is the last one
      // collected.
      if (!ops.empty() && ops.back().kind == Tok::Name) m.use = ops.back().text;
    }
    // Operands belong to one operator only; left in place they could be taken for those of a later
    // usecmap.
    ops.clear();
  }
  return m;
}

// ---- Font programs

// A font's data are decoded no further than what no real font approaches: a decoding that passes
// it stops there, and the font is not used (FormFont: its value is drawn in an installed font, as
// for a font that cannot be read). The largest fonts, CJK collections of every script, weigh some
// 30 MB; a CMap of every code of a 65,536-glyph font, or a CID map, a few MB.
constexpr size_t kMostProgram = size_t(64) << 20, kMostMap = size_t(16) << 20;

// What the font's stream s holds, its generalized filters undone: false where they cannot be;
// past `most`, PastBound.
bool font_data(QPDFObjectHandle s, size_t most, std::string& out) {
  bool over = false;
  const bool read = decode_within(s, most, out, qpdf_dl_generalized, over);
  if (over) {
    // Swapping with an empty string gives the memory back at once; clear could leave the large
    // buffer allocated while the exception travels up.
    std::string().swap(out);
    throw PastBound();
  }
  return read;
}

// Owns a FreeType library, the one face opened in it and the bytes that face reads. It cannot be
// copied, as two owners would release the same face twice.
struct Program {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::string data;  // FreeType reads the face from here for as long as it lives
  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // The face goes first, because closing the library closes its faces too and the handle would be
  // dead by then. The members are destroyed after this body, so the bytes outlive the face that
  // reads them.
  ~Program() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

// Whether the descriptor embeds a font program at all.
QPDFObjectHandle program_stream(QPDFObjectHandle descriptor) {
  if (!descriptor.isDictionary()) return QPDFObjectHandle();
  // The keys are tried in this order and the first that holds a stream wins; a key with anything
  // else in it is passed over.
  for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"})
    if (QPDFObjectHandle s = descriptor.getKey(key); s.isStream()) return s;
  // An uninitialized handle stands for "no program"; load_program tests for it and gives null.
  return QPDFObjectHandle();
}

// The embedded program read with FreeType; null when there is none or it cannot be read. Each font
// has its own FreeType library, so fonts used on different threads never share one.
std::unique_ptr<Program> load_program(QPDFObjectHandle stream) {
  if (!stream.isInitialized() || !stream.isStream()) return nullptr;
  // Whatever is opened below belongs to p from then on, so the early returns release it through
  // Program's destructor.
  auto p = std::make_unique<Program>();
  try {
    if (!font_data(stream, kMostProgram, p->data) || p->data.empty()) return nullptr;
  } catch (const PastBound&) {
    // Kept apart from the other failures: null would let read_simple and read_type0 go on without
    // a program and trust the names or /ToUnicode, while a font past the bound must not be used at
    // all. The exception goes up to the FormFont constructor.
    throw;
  } catch (...) {
    rethrow_out_of_memory();
    return nullptr;
  }
  if (FT_Init_FreeType(&p->lib) != 0) {
    // The destructor closes what is not null, so after a failure the handle must not keep a
    // leftover value.
    p->lib = nullptr;
    return nullptr;
  }
  // FreeType does not copy these bytes. They stay where they are because p lives on the heap:
  // handing the unique_ptr on moves the pointer, not the string. Of a collection, face 0 is
  // opened.
  if (FT_New_Memory_Face(p->lib, reinterpret_cast<const FT_Byte*>(p->data.data()), static_cast<FT_Long>(p->data.size()),
                         0, &p->face) != 0) {
    p->face = nullptr;
    return nullptr;
  }
  // A face without glyphs could confirm no code, so it counts as no program and the names are
  // trusted instead.
  if (p->face->num_glyphs <= 0) return nullptr;
  return p;
}

// What drawing a glyph would leave: Missing is glyph 0, a number past the end or one that does not
// load; Empty loads but has no contours. Unknown is only a mark in the cache of FormFont::Data,
// and glyph_ink does not return it.
enum class Ink : int8_t { Unknown, Missing, Empty, Drawn };

Ink glyph_ink(FT_Face f, FT_UInt gid) {
  // Glyph 0 is the program's .notdef: it may draw a box, but that shows no character, so it counts
  // as missing.
  if (gid == 0 || static_cast<FT_Long>(gid) >= f->num_glyphs) return Ink::Missing;
  // Without scaling no size has to be set on the face, and only the presence of contours is asked
  // for, so hinting and embedded bitmaps would be wasted work.
  if (FT_Load_Glyph(f, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return Ink::Missing;
  if (f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) return f->glyph->outline.n_contours > 0 ? Ink::Drawn : Ink::Empty;
  // A glyph in another format has no contours to count, so having loaded is taken as drawing
  // something.
  return Ink::Drawn;
}

// The glyph of c in the charmaps of one platform and encoding (any encoding of it when negative).
// Each matching charmap is tried until one has the character; 0 means none does. The charmap tried
// last stays selected on the face, so other code must select its own before looking characters up.
FT_UInt char_index(FT_Face f, int platform, int encoding, FT_ULong c) {
  for (int i = 0; i < f->num_charmaps; ++i) {
    FT_CharMap cm = f->charmaps[i];
    if (cm->platform_id == platform && (encoding < 0 || cm->encoding_id == encoding)) {
      if (FT_Set_Charmap(f, cm) != 0) continue;
      if (FT_UInt g = FT_Get_Char_Index(f, c)) return g;
    }
  }
  return 0;
}

// Only looks at the list, leaving the selected charmap as it is.
bool has_charmap(FT_Face f, int platform, int encoding) {
  for (int i = 0; i < f->num_charmaps; ++i)
    if (f->charmaps[i]->platform_id == platform && f->charmaps[i]->encoding_id == encoding) return true;
  return false;
}

std::string glyph_name(FT_Face f, FT_UInt gid) {
  // Fonts may come without glyph names. Callers then get an empty string, the same as for a code
  // without a name.
  if (!FT_HAS_GLYPH_NAMES(f)) return {};
  char name[128] = {};
  if (FT_Get_Glyph_Name(f, gid, name, sizeof name) != 0) return {};
  return name;
}

// The glyph a simple font's code draws, found as viewers find it: by name, else through the
// TrueType cmaps (symbolic codes at 0xF000 + code in (3,0)). nullopt when the program cannot tell.
std::optional<FT_UInt> simple_glyph(FT_Face f, int code, const std::string& name, const char32_t* cps, int ncps,
                                    bool symbolic) {
  // A glyph found by name settles it. Index 0 means the name is unknown, and the search goes on.
  if (!name.empty() && FT_HAS_GLYPH_NAMES(f))
    if (FT_UInt g = FT_Get_Name_Index(f, name.c_str())) return g;
  // Outside the SFNT formats there is no cmap to try. With names, the failed search above is the
  // answer, glyph 0, which counts as missing; without names nothing is known and the caller trusts
  // the encoding.
  if (!FT_IS_SFNT(f)) return FT_HAS_GLYPH_NAMES(f) ? std::optional<FT_UInt>(0) : std::nullopt;
  // An SFNT without any cmap can neither confirm nor deny the code.
  if (f->num_charmaps == 0) return std::nullopt;
  const auto c = static_cast<FT_ULong>(code);
  // A symbolic font with a (3,0) cmap is addressed by code and not by character, so the Unicode
  // cmaps are left out for it. Every other font tries each character of the name, the lookalike
  // too, so that "hyphen" is found even if the font has only one of its two characters.
  if (!symbolic || !has_charmap(f, TT_PLATFORM_MICROSOFT, TT_MS_ID_SYMBOL_CS))
    for (int k = 0; k < ncps; ++k) {
      if (FT_UInt g = char_index(f, TT_PLATFORM_MICROSOFT, TT_MS_ID_UNICODE_CS, cps[k])) return g;
      if (FT_UInt g = char_index(f, TT_PLATFORM_APPLE_UNICODE, -1, cps[k])) return g;
    }
  // Code 0x41 is tried as 0xF041, 0x41, 0xF141 and 0xF241, since symbol cmaps place their codes in
  // different rows.
  for (FT_ULong base : {0xF000UL, 0UL, 0xF100UL, 0xF200UL})
    if (FT_UInt g = char_index(f, TT_PLATFORM_MICROSOFT, TT_MS_ID_SYMBOL_CS, base + c)) return g;
  // The Macintosh cmap is indexed by MacRoman codes: for a symbolic font that is the code itself,
  // otherwise the place of the name there. Adieresis, 196 in WinAnsi, is looked up as 128. A name
  // MacRoman lacks falls back on the code.
  const auto mac = symbolic ? std::optional<int>(code) : mac_roman_code(name);
  if (FT_UInt g = char_index(f, TT_PLATFORM_MACINTOSH, TT_MAC_ID_ROMAN, static_cast<FT_ULong>(mac ? *mac : code)))
    return g;
  // There were cmaps and none had the code: a definite "missing", unlike the nullopt above.
  return 0;
}

// The program's own encoding: code to glyph (0 where it has none).
std::array<FT_UInt, 256> builtin_glyphs(FT_Face f) {
  // Starts as zeros, and glyph 0 is read by the callers as "no glyph for this code".
  std::array<FT_UInt, 256> g{};
  if (FT_IS_SFNT(f)) {
    // With a (3,0) cmap only that one is asked; the Macintosh cmap serves fonts without it. Mixing
    // them could give codes glyphs from two different encodings.
    const bool ms = has_charmap(f, TT_PLATFORM_MICROSOFT, TT_MS_ID_SYMBOL_CS);
    for (FT_ULong c = 0; c < 256; ++c) {
      if (ms)
        for (FT_ULong base : {0xF000UL, 0UL, 0xF100UL, 0xF200UL})
          if (!g[c]) g[c] = char_index(f, TT_PLATFORM_MICROSOFT, TT_MS_ID_SYMBOL_CS, base + c);
      if (!g[c] && !ms) g[c] = char_index(f, TT_PLATFORM_MACINTOSH, TT_MAC_ID_ROMAN, c);
    }
    return g;
  }
  // For Type 1 and bare CFF programs FreeType offers the font's own encoding as a charmap of the
  // Adobe platform. The first one that can be selected is used.
  for (int i = 0; i < f->num_charmaps; ++i)
    if (f->charmaps[i]->platform_id == TT_PLATFORM_ADOBE && FT_Set_Charmap(f, f->charmaps[i]) == 0) {
      for (FT_ULong c = 0; c < 256; ++c) g[c] = FT_Get_Char_Index(f, c);
      break;
    }
  return g;
}

// ---- The standard 14 fonts

enum class Std { None, Helvetica, Times, Courier, Symbol, ZapfDingbats };

// The style flags are read from the name even when the family is None; standard_metrics ignores
// them for Symbol and ZapfDingbats, which come in one style.
struct StdFont {
  Std family = Std::None;
  bool bold = false, italic = false;
};

std::string without_subset_tag(std::string name) {
  // A tag is six capitals and a plus sign: ABCDEF+Arial becomes Arial. The length test leaves a
  // name that is nothing but a tag alone, so no empty name comes out.
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    name.erase(0, 7);
  return name;
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for the negative values a
  // plain char can have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A standard font by its name or a usual alias (Arial, TimesNewRoman, CourierNew; ",Bold" styles).
StdFont standard_font(const std::string& base_font) {
  // Spaces are dropped first, so "Times New Roman" and "TimesNewRoman" are one name.
  std::string name;
  for (char c : without_subset_tag(base_font))
    if (c != ' ') name += c;
  // The first comma or hyphen parts family and style: "Arial,Bold" gives "arial" and ",bold", and
  // "TimesNewRomanPS-BoldMT" gives "timesnewromanps" and "-boldmt".
  const size_t cut = name.find_first_of(",-");
  const std::string base = lower(name.substr(0, cut));
  const std::string style = cut == std::string::npos ? std::string() : lower(name.substr(cut));
  StdFont s;
  // The whole family part must match. ArialNarrow stays None, because the standard advances would
  // be wrong for it.
  if (base == "helvetica" || base == "arial" || base == "arialmt") s.family = Std::Helvetica;
  else if (base == "times" || base == "timesroman" || base == "timesnewroman" || base == "timesnewromanps" ||
           base == "timesnewromanpsmt")
    s.family = Std::Times;
  else if (base == "courier" || base == "couriernew" || base == "couriernewps" || base == "couriernewpsmt")
    s.family = Std::Courier;
  else if (base == "symbol" || base == "symbolmt") s.family = Std::Symbol;
  else if (base == "zapfdingbats" || base == "itczapfdingbats") s.family = Std::ZapfDingbats;
  // Searched anywhere in the style part, so "-boldoblique" sets both flags and suffixes such as
  // "mt" do no harm.
  s.bold = style.find("bold") != std::string::npos;
  s.italic = style.find("italic") != std::string::npos || style.find("oblique") != std::string::npos;
  return s;
}

// Makes family names comparable, whatever spaces and capitals fontconfig reports them with.
std::string compact(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

using Metrics = std::unordered_map<std::string, double>;  // glyph name → advance, em units

// The standard metrics of a standard font, read from the metric-compatible URW fonts found through
// fontconfig; null when they are not installed. Loaded once per font and kept.
std::shared_ptr<const Metrics> standard_metrics(StdFont s) {
  if (s.family == Std::None) return nullptr;
  // The two symbol families have no bold or italic face, so their styles are kept out of both the
  // key and the search.
  const bool styled = s.family != Std::Symbol && s.family != Std::ZapfDingbats;
  // One number for each family and style: Times, value 2, in bold italic is 2 * 4 + 2 + 1 = 11.
  const int key = static_cast<int>(s.family) * 4 + (styled && s.bold ? 2 : 0) + (styled && s.italic ? 1 : 0);
  static std::mutex lock;
  static std::map<int, std::shared_ptr<const Metrics>> cache;
  // Held while the font is loaded as well, so a second thread asking for the same metrics waits
  // and then finds them instead of loading them again.
  std::lock_guard<std::mutex> guard(lock);
  // A null is found here as well: a font that is not installed is searched for once and not at
  // each use.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const char* family = s.family == Std::Helvetica ? "Nimbus Sans"
                       : s.family == Std::Times   ? "Nimbus Roman"
                       : s.family == Std::Courier ? "Nimbus Mono PS"
                       : s.family == Std::Symbol  ? "Standard Symbols PS"
                                                  : "D050000L";
  std::string file;
  int index = 0;
  if (FcPattern* pat = FcPatternCreate()) {
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (styled) {
      FcPatternAddInteger(pat, FC_WEIGHT, s.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(pat, FC_SLANT, s.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    }
    // The pattern must go through the configuration's substitutions and the defaults before
    // FcFontMatch, which expects both to have been done.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    // A match nearly always comes back, but it is the nearest font and not necessarily the one
    // asked for; hence the test of its family below.
    if (FcPattern* m = FcFontMatch(nullptr, pat, &res)) {
      FcChar8* f = nullptr;
      FcChar8* fam = nullptr;
      // Only the URW font itself: another family's advances are not the standard ones.
      if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch &&
          compact(reinterpret_cast<const char*>(fam)) == compact(family) &&
          FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch) {
        // Copied into a string of our own, because the pointer belongs to the pattern that is
        // destroyed a few lines on.
        file = reinterpret_cast<const char*>(f);
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
      }
      FcPatternDestroy(m);
    }
    FcPatternDestroy(pat);
  }
  std::shared_ptr<Metrics> metrics;
  FT_Library lib = nullptr;
  // A library of its own for this one reading, closed again below; only the numbers are kept.
  if (!file.empty() && FT_Init_FreeType(&lib) == 0) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), index, &face) == 0) {
      // The advances are kept by glyph name and divided by the em, so a face without names or with
      // an em of 0 is of no use here and the result stays null.
      if (face->units_per_EM > 0 && FT_HAS_GLYPH_NAMES(face)) {
        metrics = std::make_shared<Metrics>();
        for (FT_Long g = 0; g < face->num_glyphs && g < 65536; ++g) {
          FT_Fixed adv = 0;
          const std::string name = glyph_name(face, static_cast<FT_UInt>(g));
          // Unscaled advances are in font units: 500 in an em of 1000 is stored as 0.5. Of two
          // glyphs with the same name the first is kept.
          if (!name.empty() && FT_Get_Advance(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE, &adv) == 0)
            metrics->emplace(name, static_cast<double>(adv) / face->units_per_EM);
        }
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
  }
  // Stored even when nothing was loaded, which is what lets the lookup above answer for missing
  // fonts.
  cache[key] = metrics;
  return metrics;
}

bool ends_with(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // The name must be longer than the suffix, so that taking the suffix off never leaves an empty
  // name.
  return s.size() > n && s.compare(s.size() - n, n, suffix) == 0;
}

// /BaseFont without its subset tag and style suffix, and a Monotype name without its "PS" and "MT"
// (TimesNewRomanPS-BoldMT: TimesNewRoman).
std::string family_of(const std::string& base_font) {
  std::string name = without_subset_tag(base_font);
  // Asked before the style is cut off, since the MT stands at the very end: TimesNewRomanPS-BoldMT
  // loses MT, then -Bold, then PS.
  const bool monotype = ends_with(name, "MT");
  if (monotype) name.erase(name.size() - 2);
  name = name.substr(0, name.find_first_of(",-"));
  // PS goes only together with an MT, so another maker's name that ends in PS keeps it.
  if (monotype && ends_with(name, "PS")) name.erase(name.size() - 2);
  // A name of nothing but a style suffix leaves nothing to search for; Helvetica is also what
  // FormFont::Data starts with.
  return name.empty() ? std::string("Helvetica") : name;
}

}  // namespace

namespace {
// UTF-16 after its mark is whole code units: an odd byte left over says the string is no text.
bool whole_units(std::string_view b) {
  // The mark is two bytes itself, so the units are whole exactly when the total length is even.
  // Unmarked strings have no units to break and pass at any length.
  const bool marked = b.size() >= 2 && ((static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF) ||
                                        (static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE));
  return !marked || b.size() % 2 == 0;
}
}  // namespace

// The text a viewer shows for a string's bytes. An empty result means either an empty string or
// marked UTF-16 with half a unit left over; the two are not told apart.
std::u32string viewer_text(const std::string& bytes) {
  if (!whole_units(bytes)) return {};
  std::u32string t = decode_text(bytes);
  // Unicode text whose characters are themselves the bytes of UTF-16 with a mark.
  if (t.size() >= 2 && t[0] == 0xFE && t[1] == 0xFF && std::all_of(t.begin(), t.end(), [](char32_t c) { return c < 256; })) {
    std::string inner;
    inner.reserve(t.size());
    for (char32_t c : t) inner += static_cast<char>(c);
    // The inner string has to pass the same test as the outer one.
    if (!whole_units(inner)) return {};
    t = decode_text(inner);
  }
  // A mark that is still there after decoding is not shown, so it is no part of the text.
  if (!t.empty() && t[0] == 0xFEFF) t.erase(0, 1);
  return t;
}

// ---- How one font shows text

struct FormFont::Data {
  // None means the font cannot be used, and the public methods then answer with false, 0 or empty
  // text. read_type0 sets its kind only after the way from codes to CIDs is settled, so its early
  // returns leave the font unusable.
  enum class Kind { None, Simple, Type0 } kind = Kind::None;
  std::string family = "Helvetica";
  // Bytes in one code: 1 for simple fonts, 1 to 4 for Type0. encode writes that many, and text and
  // width read that many.
  int bytes = 1;
  // Characters to the codes that show them, sorted by character, then code.
  std::vector<std::pair<char32_t, uint32_t>> codes;

  // Simple fonts: the advance of each code.
  std::array<double, 256> widths{};

  // Type0 fonts. Codes to CIDs: identity, or the embedded CMap's ranges (sorted, disjoint), with
  // identity under them where the CMap uses Identity-H/V.
  bool identity = true;
  // As CMap::CidRange, without the length, since read_type0 keeps only the ranges of the font's
  // one code length.
  struct CidRange {
    uint32_t lo, hi, cid;
  };
  std::vector<CidRange> cids;
  // /W: sorted, disjoint CID ranges, each one width or a run of w_values from first.
  struct WidthRange {
    // Both ends are included. CID lo + k of a run has the width w_values[first + k], so whoever
    // moves lo has to move first with it.
    uint32_t lo, hi;
    double width;
    int64_t first;  // -1: width
  };
  std::vector<WidthRange> w;
  // The widths of all runs one after another, already divided by 1000, so each range needs only an
  // index.
  std::vector<double> w_values;
  // In em units: 1.0 is the 1000 that PDF assumes where /DW is absent.
  double dw = 1.0;
  // The embedded program, when it can be read: only codes whose glyphs it holds are used.
  std::unique_ptr<Program> program;
  bool cid_is_glyph = true;  // CIDFontType0, or /CIDToGIDMap /Identity
  // Read straight from the decoded stream when needed, high byte first; CID 3 has its glyph in
  // bytes 6 and 7.
  std::string cid_to_gid;    // a /CIDToGIDMap stream: two bytes a CID
  // This and the two members below are filled by const methods without a lock, and copies of a
  // FormFont share one Data. A font, copies included, must therefore not be used by two threads at
  // once.
  mutable std::vector<Ink> ink;                          // per glyph, found on first use
  mutable std::unordered_map<char32_t, int64_t> chosen;  // per character: its code, or -1
  mutable std::vector<std::pair<uint32_t, char32_t>> by_code;  // codes to characters, made on first use

  // Each reader fills codes, which encode and text work from, and the widths of its kind. They may
  // throw; the constructor then throws away what they had filled in.
  void read_simple(QPDFObjectHandle font, const std::string& subtype);
  void read_type0(QPDFObjectHandle font);
  // nullopt for a code that the embedded CMap does not cover and that has no identity under it.
  std::optional<uint32_t> cid_of(uint32_t code) const;
  // cp matters only for glyphs without contours, which are accepted for spaces.
  bool holds(uint32_t cid, char32_t cp) const;
};

namespace {

// Widths of a simple font's codes: /Widths from /FirstChar, scaled to text space.
void simple_widths(QPDFObjectHandle font, double scale, std::array<double, 256>& widths, std::array<bool, 256>& set) {
  QPDFObjectHandle arr = font.getKey("/Widths");
  // Without the array nothing is marked as set, and read_simple fills every code from its other
  // sources.
  if (!arr.isArray()) return;
  const int64_t n = arr.getArrayNItems();
  // /FirstChar far outside the codes (or damaged) leaves every code without a width.
  const auto first = font.getKey("/FirstChar").isNull() ? std::optional<int64_t>(0)
                                                        : whole_in(font.getKey("/FirstChar"), -(int64_t(1) << 40), int64_t(1) << 40);
  if (!first) return;
  // The last code the array reaches: 95 entries from 32 end at 126. The bounds of 2^40 on
  // /FirstChar keep this sum far from overflow.
  int64_t last = *first + n - 1;
  // /LastChar can only shorten the run. A larger value would point past the end of the array.
  if (const auto lc = whole_in(font.getKey("/LastChar"), -(int64_t(1) << 40), int64_t(1) << 40)) last = std::min(last, *lc);
  // Cut to the codes that exist while the index stays relative to /FirstChar: with a /FirstChar of
  // -2, code 0 takes the third entry.
  for (int64_t code = std::max<int64_t>(0, *first); code <= std::min<int64_t>(255, last); ++code) {
    const auto v = number_in(arr.getArrayItem(static_cast<int>(code - *first)), -kMaxWidth, kMaxWidth);
    // A width that is no number or is beyond the bound leaves the code unmarked, so it gets a
    // fallback and not a 0.
    if (!v) continue;
    widths[static_cast<size_t>(code)] = *v * scale;
    set[static_cast<size_t>(code)] = true;
  }
}

// The ToUnicode CMap's entries for codes of len bytes, the last definition of each code.
std::vector<CMap::Uni> to_unicode(QPDFObjectHandle font, size_t len) {
  QPDFObjectHandle tu = font.getKey("/ToUnicode");
  if (!tu.isStream()) return {};
  std::string data;
  try {
    if (!font_data(tu, kMostMap, data)) return {};
  } catch (const PastBound&) {
    // A map past the bound rules the whole font out, so this one must not be turned into "no
    // /ToUnicode" as the failures below are.
    throw;
  } catch (...) {
    rethrow_out_of_memory();
    return {};
  }
  std::vector<CMap::Uni> uni = parse_cmap(data).uni;
  // Entries written with another code length cannot be codes of this font, even where their value
  // is the same.
  uni.erase(std::remove_if(uni.begin(), uni.end(), [&](const CMap::Uni& u) { return u.len != len; }), uni.end());
  // By code, and within a code in the order read, so the last definition ends each group of equal
  // codes.
  std::sort(uni.begin(), uni.end(), [](const CMap::Uni& a, const CMap::Uni& b) {
    return a.code != b.code ? a.code < b.code : a.seq < b.seq;
  });
  std::vector<CMap::Uni> last;
  // An entry is kept if the next one has another code: with 0x41 defined third and ninth, the
  // ninth stays. The result is sorted with one entry a code, which the binary search in
  // read_simple needs.
  for (size_t i = 0; i < uni.size(); ++i)
    if (i + 1 == uni.size() || uni[i + 1].code != uni[i].code) last.push_back(uni[i]);
  return last;
}

}  // namespace

// First settles what each of the 256 codes names, then which character each name means and whether
// the font can draw it, and last the advances. The steps build on one another: names is used in
// all three, and the standard metrics are looked up by it.
void FormFont::Data::read_simple(QPDFObjectHandle font, const std::string& subtype) {
  kind = Kind::Simple;
  bytes = 1;
  const bool type3 = subtype == "/Type3";
  const std::string base_font = font.getKey("/BaseFont").isName() ? font.getKey("/BaseFont").getName().substr(1) : "";
  // A Type3 font draws with its own procedures, so a familiar name says nothing about its widths
  // or encoding.
  const StdFont std_font = type3 ? StdFont{} : standard_font(base_font);
  QPDFObjectHandle desc = font.getKey("/FontDescriptor");
  // Missing or damaged flags read as 0, so the font is marked neither symbolic nor nonsymbolic.
  const int64_t flags = desc.isDictionary() ? whole_in(desc.getKey("/Flags"), 0, 0xFFFFFFFF).value_or(0) : 0;
  // Value 4 is PDF's Symbolic flag. The two standard symbol fonts count as symbolic even without a
  // descriptor to say so.
  const bool symbolic = (flags & 4) || std_font.family == Std::Symbol || std_font.family == Std::ZapfDingbats;
  QPDFObjectHandle stream = type3 ? QPDFObjectHandle() : program_stream(desc);
  program = load_program(stream);
  // Null without a readable program; the glyph tests below are then left out and the encoding is
  // believed.
  FT_Face face = program ? program->face : nullptr;

  // What each code names: the base encoding, or the font's own, with /Differences over it.
  Names names;
  // Kept beside the names because a program without glyph names still tells which glyph a code
  // draws; such codes get their character from /ToUnicode further down.
  std::array<FT_UInt, 256> builtin{};  // where the program's own encoding gives the glyph
  QPDFObjectHandle enc = font.getKey("/Encoding");
  std::optional<Enc> base;
  // Either the encoding itself is a name or it is a dictionary with a /BaseEncoding. A name that
  // is not known leaves base empty and the next cases decide.
  if (enc.isName()) base = encoding_named(enc.getName());
  else if (enc.isDictionary() && enc.getKey("/BaseEncoding").isName()) base = encoding_named(enc.getKey("/BaseEncoding").getName());
  if (base) {
    names = encoding(*base);
  } else if (face && (symbolic || !FT_IS_SFNT(face))) {
    // The program's own encoding: as viewers draw a symbolic font, and any embedded Type 1 font.
    builtin = builtin_glyphs(face);
    // Names only for codes that have a glyph: glyph 0 would otherwise put .notdef on every unused
    // code.
    for (size_t c = 0; c < 256; ++c)
      if (builtin[c]) names[c] = glyph_name(face, builtin[c]);
  } else if (std_font.family == Std::Symbol) {
    names = encoding(Enc::Symbol);
  } else if (std_font.family == Std::ZapfDingbats) {
    names = encoding(Enc::ZapfDingbats);
  } else if (std_font.family != Std::None) {
    names = encoding(Enc::Standard);
  } else if (!symbolic) {
    // Viewers take WinAnsi for a TrueType font not marked nonsymbolic.
    names = encoding(subtype == "/TrueType" && !(flags & 32) ? Enc::WinAnsi : Enc::Standard);
  }
  if (QPDFObjectHandle diff = enc.isDictionary() ? enc.getKey("/Differences") : QPDFObjectHandle(); diff.isArray()) {
    // Names before the first number have no code to go to and are passed over.
    int64_t code = -1;
    const int n = diff.getArrayNItems();
    for (int i = 0; i < n; ++i) {
      QPDFObjectHandle item = diff.getArrayItem(i);
      if (item.isNumber()) {
        // [65 /B /C] names 65 and 66. A number outside 0 to 255 gives -1, and the names after it
        // are ignored until a usable number comes.
        code = whole_in(item, 0, 255).value_or(-1);
      } else if (item.isName() && code >= 0 && code < 256) {
        names[static_cast<size_t>(code)] = item.getName().substr(1);
        // The new name replaces the program's own choice; with the old glyph left in place, the
        // check below would test the wrong one.
        builtin[static_cast<size_t>(code)] = 0;
        ++code;
      } else if (item.isName()) {
        code = -1;  // names past 255, or after a code out of range
      }
    }
  }
  // One-byte codes only, sorted by code for the search below.
  const std::vector<CMap::Uni> tu = to_unicode(font, 1);
  QPDFObjectHandle procs = type3 ? font.getKey("/CharProcs") : QPDFObjectHandle();

  for (size_t code = 0; code < 256; ++code) {
    std::string& name = names[code];
    // Emptied, so that the code is open to /ToUnicode and is not looked up among the standard
    // metrics under that name.
    if (name == ".notdef") name.clear();
    char32_t cps[2] = {0, 0};
    int n = name_unicode(name, cps);
    if (n == 0) {
      // No name a character is known by: what /ToUnicode says the code shows.
      auto it = std::lower_bound(tu.begin(), tu.end(), code, [](const CMap::Uni& u, size_t c) { return u.code < c; });
      // Only asked when the name gave nothing, so a known glyph name outranks /ToUnicode for
      // simple fonts.
      if (it != tu.end() && it->code == code) {
        cps[0] = it->cp;
        n = 1;
      }
    }
    if (n == 0) continue;
    // Innocent until shown otherwise: without a program, or where the program cannot tell, the
    // code is kept.
    bool held = true;
    if (type3) {
      // A Type3 glyph is a procedure stored under its name; without one the code draws nothing.
      held = !name.empty() && procs.isDictionary() && procs.getKey("/" + name).isStream();
    } else if (face) {
      const std::optional<FT_UInt> g =
          builtin[code] ? std::optional<FT_UInt>(builtin[code]) : simple_glyph(face, static_cast<int>(code), name, cps, n, symbolic);
      // No value means the program could not tell, and held stays true; glyph 0 is a value and
      // ends up as Missing.
      if (g) {
        const Ink ink_of = glyph_ink(face, *g);
        // A code whose glyph is blank is refused for a visible character, since the text would
        // vanish without a sign. For a space blank is right.
        held = ink_of == Ink::Drawn || (ink_of == Ink::Empty && is_space(cps[0]));
      }
    }
    if (!held) continue;
    // Under both characters of the name, so a minus-like or no-break variant finds the same code:
    // "space" is entered for U+0020 and U+00A0.
    for (int k = 0; k < n; ++k) codes.emplace_back(cps[k], static_cast<uint32_t>(code));
  }
  // By character and then code. encode takes the first entry of a character, so the lowest code
  // wins where several show it.
  std::sort(codes.begin(), codes.end());

  // Advances: /Widths; the standard metrics of a standard font without them; /MissingWidth; typical.
  double scale = 0.001;
  if (type3) {
    QPDFObjectHandle matrix = font.getKey("/FontMatrix");
    // The first entry of /FontMatrix turns glyph widths into text space, in place of the usual
    // thousandth; without a usable one the thousandth stays.
    if (matrix.isArray() && matrix.getArrayNItems() >= 1)
      if (const auto a = number_in(matrix.getArrayItem(0), -1e6, 1e6)) scale = *a;
  }
  std::array<bool, 256> set{};
  simple_widths(font, scale, widths, set);
  // The presence of the array decides, even if some entries are unreadable. Standard metrics
  // describe the standard font, and a font that brings its own widths may differ from it.
  const bool has_widths = font.getKey("/Widths").isArray();
  std::shared_ptr<const Metrics> metrics = has_widths ? nullptr : standard_metrics(std_font);
  const std::optional<double> missing =
      desc.isDictionary() ? number_in(desc.getKey("/MissingWidth"), -kMaxWidth, kMaxWidth) : std::nullopt;
  // Every glyph of Courier is 600 thousandths wide; for the other fonts half an em is a middling
  // guess.
  const double typical = std_font.family == Std::Courier ? 0.6 : 0.5;
  // Fills the codes /Widths left open, so every code ends up with an advance. For the space of a
  // standard Helvetica without /Widths the metrics answer by name; a /MissingWidth of 500 gives
  // 500 * 0.001 = 0.5.
  for (size_t code = 0; code < 256; ++code) {
    if (set[code]) continue;
    if (metrics && !names[code].empty()) {
      if (auto it = metrics->find(names[code]); it != metrics->end()) {
        widths[code] = it->second;
        continue;
      }
    }
    widths[code] = missing ? *missing * scale : typical;
  }
}

// Settles in turn how codes become CIDs, which glyph a CID is, the widths by CID and the
// characters by code. A return before kind is set leaves the font unusable; after that point gaps
// only cost single codes or widths.
void FormFont::Data::read_type0(QPDFObjectHandle font) {
  QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
  // /DescendantFonts is an array of one font; a bare dictionary in its place is accepted too.
  QPDFObjectHandle cid_font = descendants.isArray() && descendants.getArrayNItems() >= 1 ? descendants.getArrayItem(0)
                              : descendants.isDictionary()                               ? descendants
                                                                                         : QPDFObjectHandle();
  if (!cid_font.isDictionary()) return;
  // How codes become CIDs.
  QPDFObjectHandle enc = font.getKey("/Encoding");
  // The two Identity encodings use two-byte codes that are the CIDs themselves.
  if (enc.isNameAndEquals("/Identity-H") || enc.isNameAndEquals("/Identity-V")) {
    bytes = 2;
    identity = true;
  } else if (enc.isStream()) {
    std::string data;
    try {
      if (!font_data(enc, kMostMap, data)) return;
    } catch (const PastBound&) {
      throw;
    } catch (...) {
      rethrow_out_of_memory();
      return;
    }
    CMap m = parse_cmap(data);
    QPDFObjectHandle use = enc.getDict().getKey("/UseCMap");
    // The usecmap inside the CMap outranks the dictionary's /UseCMap, which is used only when the
    // data named none.
    if (m.use.empty() && use.isName()) m.use = use.getName();
    identity = m.use == "/Identity-H" || m.use == "/Identity-V";
    if (!m.use.empty() && !identity) return;  // a predefined CMap under it: not read here
    // Identity has two-byte codes. Adding its length makes the test below refuse a CMap that mixes
    // it with codes of another length.
    if (identity) m.space_lengths.push_back(2);
    if (m.space_lengths.empty()) return;
    // Codes of one length only.
    for (size_t len : m.space_lengths)
      if (len != m.space_lengths[0]) return;
    // One length for all codes lets text cut a string into equal steps and encode write a fixed
    // number of bytes.
    bytes = static_cast<int>(m.space_lengths[0]);
    // Sorted by start for the search in cid_of; being stable, it leaves ranges with the same start
    // in the CMap's order, so the earlier one wins below.
    std::stable_sort(m.cids.begin(), m.cids.end(), [](const CMap::CidRange& a, const CMap::CidRange& b) { return a.lo < b.lo; });
    uint64_t covered = 0;  // codes below this are taken by an earlier range
    for (const CMap::CidRange& r : m.cids) {
      // Ranges of another code length and ranges wholly inside what is already taken add nothing.
      if (r.len != static_cast<size_t>(bytes) || r.hi < covered) continue;
      // The overlapping front is cut off and the CID moves with it: after 10 to 20, a range 15 to
      // 30 from CID 500 becomes 21 to 30 from CID 506. The result is disjoint, as cid_of expects.
      const uint32_t lo = std::max<uint64_t>(r.lo, covered) > r.lo ? static_cast<uint32_t>(covered) : r.lo;
      const uint64_t cid = uint64_t(r.cid) + (lo - r.lo);
      // Added in 64 bits so that an overflow shows here, instead of wrapping round to a low CID.
      if (cid > 0xFFFFFFFFu) continue;
      cids.push_back({lo, r.hi, static_cast<uint32_t>(cid)});
      // In 64 bits as well: after a range up to 0xFFFFFFFF this is 2^32, and the ranges left are
      // skipped rather than starting again from 0.
      covered = uint64_t(r.hi) + 1;
    }
  } else {
    return;  // a predefined CMap: its codes are not known here
  }
  kind = Kind::Type0;

  // Which glyph a CID is, and whether the program holds it.
  QPDFObjectHandle desc = cid_font.getKey("/FontDescriptor");
  program = load_program(program_stream(desc));
  // Only a CIDFontType2 has a /CIDToGIDMap. For other fonts, and where the map is no stream, the
  // CID is taken as the glyph number.
  if (program && cid_font.getKey("/Subtype").isNameAndEquals("/CIDFontType2")) {
    QPDFObjectHandle map = cid_font.getKey("/CIDToGIDMap");
    if (map.isStream()) {
      bool read = false;
      try {
        read = font_data(map, kMostMap, cid_to_gid);
      } catch (const PastBound&) {
        throw;
      } catch (...) {
        rethrow_out_of_memory();
      }
      // Set from what was really read, so holds looks into cid_to_gid only when there is something
      // in it.
      cid_is_glyph = !read;
      if (!read) program.reset();  // glyphs cannot be told: trust /ToUnicode
    }
  }

  // /W and /DW, in thousandths.
  if (const auto dw_value = number_in(cid_font.getKey("/DW"), -kMaxWidth, kMaxWidth)) dw = *dw_value / 1000;
  // Comes after /DW because an unreadable width inside a run falls back on dw.
  if (QPDFObjectHandle arr = cid_font.getKey("/W"); arr.isArray()) {
    const int n = arr.getArrayNItems();
    std::vector<WidthRange> found;
    // Two forms alternate freely: in [10 [500 600] 20 25 700], CID 10 gets 0.5 and 11 gets 0.6,
    // and CIDs 20 to 25 all get 0.7. The step depends on the form, so the loop header has none.
    for (int i = 0; i < n;) {
      const auto c = whole_in(arr.getArrayItem(i), 0, 0xFFFFFFFF);
      QPDFObjectHandle next = i + 1 < n ? arr.getArrayItem(i + 1) : QPDFObjectHandle();
      if (next.isInitialized() && next.isArray()) {
        const int m = next.getArrayNItems();
        // A run must have a valid start and end within 32 bits. A bad one is left out, but i moves
        // on below all the same, so the entries after it stay in step.
        if (c && m > 0 && uint64_t(*c) + uint64_t(m) - 1 <= 0xFFFFFFFFu) {
          // The place in w_values where this run begins, taken before its widths are appended.
          const auto first = static_cast<int64_t>(w_values.size());
          for (int k = 0; k < m; ++k)
            w_values.push_back(number_in(next.getArrayItem(k), -kMaxWidth, kMaxWidth).value_or(dw * 1000) / 1000);
          found.push_back({static_cast<uint32_t>(*c), static_cast<uint32_t>(*c + m - 1), 0, first});
        }
        i += 2;
      } else if (i + 2 < n) {
        const auto hi = whole_in(next, 0, 0xFFFFFFFF);
        const auto width = number_in(arr.getArrayItem(i + 2), -kMaxWidth, kMaxWidth);
        if (c && hi && width && *c <= *hi)
          found.push_back({static_cast<uint32_t>(*c), static_cast<uint32_t>(*hi), *width / 1000, -1});
        i += 3;
      } else {
        // One or two items left over at the end make no entry.
        break;
      }
    }
    // Disjoint, the earlier start keeping a CID that two entries give.
    std::stable_sort(found.begin(), found.end(), [](const WidthRange& a, const WidthRange& b) { return a.lo < b.lo; });
    // In 64 bits for the same reason as with the CID ranges: one past 0xFFFFFFFF must not become
    // 0.
    uint64_t covered = 0;
    for (WidthRange r : found) {
      if (r.hi < covered) continue;
      if (r.lo < covered) {
        // Has to come before lo changes, as the shift is measured from the old start. A run from
        // 10 cut to start at 12 must skip its first two widths, or CID 12 would get the width of
        // CID 10.
        if (r.first >= 0) r.first += static_cast<int64_t>(covered - r.lo);
        r.lo = static_cast<uint32_t>(covered);
      }
      w.push_back(r);
      // Leaves w sorted and disjoint, which is what width's search relies on.
      covered = uint64_t(r.hi) + 1;
    }
  }

  // Characters to codes, through /ToUnicode.
  for (const CMap::Uni& u : to_unicode(font, static_cast<size_t>(bytes))) codes.emplace_back(u.cp, u.code);
  // The same order as for simple fonts. Whether the glyphs exist is not tested here: holds does
  // that when encode first asks for a character, which spares loading every glyph of a large font.
  std::sort(codes.begin(), codes.end());
}

std::optional<uint32_t> FormFont::Data::cid_of(uint32_t code) const {
  if (!cids.empty()) {
    // Finds the first range starting after the code; the one before it is the only one that can
    // hold the code, because the ranges are disjoint.
    auto it = std::upper_bound(cids.begin(), cids.end(), code, [](uint32_t c, const CidRange& r) { return c < r.lo; });
    if (it != cids.begin() && code <= std::prev(it)->hi) return std::prev(it)->cid + (code - std::prev(it)->lo);
  }
  // Identity answers for codes outside the ranges only, so the CMap's own entries go before it.
  if (identity) return code;
  return std::nullopt;
}

bool FormFont::Data::holds(uint32_t cid, char32_t cp) const {
  // Nothing to check against, so /ToUnicode is believed.
  if (!program) return true;
  FT_Face f = program->face;
  uint32_t gid = cid;
  if (!cid_is_glyph) {
    // Two bytes for each CID, counted in 64 bits because a large CID doubled does not fit 32.
    const uint64_t at = uint64_t(cid) * 2;
    // A CID past the end of the map has no glyph.
    if (at + 1 >= cid_to_gid.size()) return false;
    gid = static_cast<unsigned char>(cid_to_gid[at]) << 8 | static_cast<unsigned char>(cid_to_gid[at + 1]);
  }
  // Tested before the cache is used: glyph 0 is never a character's glyph, and numbers past the
  // end do not exist.
  if (gid == 0 || static_cast<FT_Long>(gid) >= f->num_glyphs) return false;
  // Made on the first question, one byte a glyph, and limited to about a million entries whatever
  // number of glyphs the program claims.
  if (ink.empty()) ink.assign(static_cast<size_t>(std::min<FT_Long>(f->num_glyphs, 1 << 20)), Ink::Unknown);
  if (gid >= ink.size()) return false;
  // Each glyph is loaded once at most. The cache holds what the glyph draws and not the verdict,
  // because an empty glyph is right for one character and wrong for another.
  if (ink[gid] == Ink::Unknown) ink[gid] = glyph_ink(f, gid);
  return ink[gid] == Ink::Drawn || (ink[gid] == Ink::Empty && is_space(cp));
}

// Does not throw for a damaged font: the outcome is a FormFont whose usable() is false and which
// still knows a family to look for among installed fonts.
FormFont::FormFont(QPDFObjectHandle font) : d_(std::make_shared<Data>()) {
  try {
    if (!font.isInitialized() || !font.isDictionary()) return;
    // Read before anything that may fail, so that it can be carried over below.
    if (font.getKey("/BaseFont").isName()) d_->family = family_of(font.getKey("/BaseFont").getName().substr(1));
    QPDFObjectHandle subtype = font.getKey("/Subtype");
    const std::string st = subtype.isName() ? subtype.getName() : "";
    if (st == "/Type1" || st == "/MMType1" || st == "/TrueType" || st == "/Type3") d_->read_simple(font, st);
    else if (st == "/Type0") d_->read_type0(font);
  } catch (...) {
    rethrow_out_of_memory();
    // A font that cannot be read shows nothing.
    auto family = d_->family;
    // A reader may have stopped half way, with kind set and codes not yet filled. Starting again
    // from an empty Data brings kind back to None; only the family is kept.
    d_ = std::make_shared<Data>();
    d_->family = family;
  }
}

// These are defined here because Data is complete only in this file. A copy shares the Data of its
// source, the caches included, and costs no new reading of the font.
FormFont::~FormFont() = default;
FormFont::FormFont(const FormFont&) = default;
FormFont& FormFont::operator=(const FormFont&) = default;

bool FormFont::usable() const { return d_->kind != Data::Kind::None; }

// Also answers 1 for a font that cannot be used, so callers should ask usable first.
int FormFont::code_bytes() const { return d_->bytes; }

std::string FormFont::family() const { return d_->family; }

// Appends the code for cp to out, or returns false and leaves out alone. A true result means the
// font can show the character as far as could be checked: read_simple did that for simple fonts,
// and holds does it here for Type0.
bool FormFont::encode(char32_t cp, std::string& out) const {
  const Data& d = *d_;
  if (d.kind == Data::Kind::None) return false;
  auto code_for = [&](char32_t c) -> int64_t {
    if (d.kind == Data::Kind::Type0) {
      // Only Type0 answers are remembered, as finding them may load glyphs; for a simple font the
      // search in codes is all there is.
      if (auto it = d.chosen.find(c); it != d.chosen.end()) return it->second;
    }
    int64_t found = -1;
    // The pair with code 0 sorts before every other entry of the character, so the search lands on
    // its lowest code.
    auto it = std::lower_bound(d.codes.begin(), d.codes.end(), std::make_pair(c, uint32_t(0)));
    for (; it != d.codes.end() && it->first == c; ++it) {
      // The codes of a simple font were tested when the font was read, so the first one is good.
      if (d.kind == Data::Kind::Simple) {
        found = it->second;
        break;
      }
      const auto cid = d.cid_of(it->second);
      // Several codes may claim the same character; the first whose glyph really draws it is
      // taken, and the others are left untouched.
      if (cid && d.holds(*cid, c)) {
        found = it->second;
        break;
      }
    }
    // A failure is kept too, as -1, so a character the font lacks is not searched for again.
    if (d.kind == Data::Kind::Type0) d.chosen.emplace(c, found);
    return found;
  };
  int64_t code = code_for(cp);
  // Only when the no-break space has no code of its own.
  if (code < 0 && cp == 0xA0) code = code_for(0x20);  // a no-break space shows as a space
  if (code < 0) return false;
  // Highest byte first, the order code_value and text read: code 0x0123 in a two-byte font is
  // written as 01 23.
  for (int k = d.bytes - 1; k >= 0; --k) out += static_cast<char>((code >> (8 * k)) & 0xFF);
  return true;
}

// The reverse of encode, for codes already in a string. It goes by the map alone and does not ask
// whether the font holds the glyph.
std::u32string FormFont::text(const std::string& codes) const {
  const Data& d = *d_;
  std::u32string out;
  if (d.kind == Data::Kind::None) return out;
  // The lowest character of each code.
  std::vector<std::pair<uint32_t, char32_t>>& by_code = d.by_code;
  // The list is turned round on the first call only. A font without any codes skips this each
  // time, and every code then reads as U+FFFD.
  if (by_code.empty() && !d.codes.empty()) {
    by_code.reserve(d.codes.size());
    for (const auto& [cp, code] : d.codes) by_code.emplace_back(code, cp);
    // By code and then character, so the search below meets the lowest character first: a code for
    // both U+0020 and U+00A0 reads back as a plain space.
    std::sort(by_code.begin(), by_code.end());
  }
  const size_t n = static_cast<size_t>(d.bytes);
  // Stops before an incomplete code at the end, so leftover bytes give no character.
  for (size_t i = 0; i + n <= codes.size(); i += n) {
    uint32_t code = 0;
    for (size_t k = 0; k < n; ++k) code = code << 8 | static_cast<unsigned char>(codes[i + k]);
    auto it = std::lower_bound(by_code.begin(), by_code.end(), std::make_pair(code, char32_t(0)));
    // An unknown code still yields one character, which keeps the result as long as the number of
    // codes.
    out += it != by_code.end() && it->first == code ? it->second : char32_t(0xFFFD);
  }
  return out;
}

// The advance of exactly one code, in units of the font size. A string of any other length gives
// 0, so a caller measures a text by adding up its codes.
double FormFont::width(const std::string& code) const {
  const Data& d = *d_;
  if (d.kind == Data::Kind::None || code.size() != static_cast<size_t>(d.bytes)) return 0;
  if (d.kind == Data::Kind::Simple) return d.widths[static_cast<unsigned char>(code[0])];
  const auto value = code_value(code);
  // A code without a CID is measured as CID 0, the glyph shown for undefined ones.
  const uint32_t cid = value ? d.cid_of(*value).value_or(0) : 0;
  auto it = std::upper_bound(d.w.begin(), d.w.end(), cid, [](uint32_t c, const Data::WidthRange& r) { return c < r.lo; });
  // Either no range starts at or below the CID, or the nearest one ends before it: the default
  // width holds.
  if (it == d.w.begin() || cid > std::prev(it)->hi) return d.dw;
  const Data::WidthRange& r = *std::prev(it);
  // A single width for the whole range, or the CID's own place in the run: in a run from CID 10
  // with first 0, CID 11 reads w_values[1].
  return r.first < 0 ? r.width : d.w_values[static_cast<size_t>(r.first + (cid - r.lo))];
}

}  // namespace pdfimpl
