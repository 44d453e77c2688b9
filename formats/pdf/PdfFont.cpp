#include "formats/pdf/PdfFont.h"

#include <QChar>
#include <QDebug>
#include <QTransform>

#include "formats/registry/ImportBudget.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// Glyph outlines are read at a size of 1000 pixels: one pixel is one
// thousandth of the em, the unit of PDF glyph widths.
constexpr double GlyphPixels = 1000.0;

// WinAnsiEncoding: Latin-1, with the Windows characters from 0x80 to 0x9F.
constexpr uint16_t WinAnsiHigh[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

// StandardEncoding above 0xA0 (ASCII below it, but for the two quotes).
constexpr std::pair<uint8_t, uint16_t> StandardHigh[]
    = { { 0xA1, 0x00A1 }, { 0xA2, 0x00A2 }, { 0xA3, 0x00A3 }, { 0xA4, 0x2044 }, { 0xA5, 0x00A5 },
          { 0xA6, 0x0192 }, { 0xA7, 0x00A7 }, { 0xA8, 0x00A4 }, { 0xA9, 0x0027 }, { 0xAA, 0x201C },
          { 0xAB, 0x00AB }, { 0xAC, 0x2039 }, { 0xAD, 0x203A }, { 0xAE, 0xFB01 }, { 0xAF, 0xFB02 },
          { 0xB1, 0x2013 }, { 0xB2, 0x2020 }, { 0xB3, 0x2021 }, { 0xB4, 0x00B7 }, { 0xB6, 0x00B6 },
          { 0xB7, 0x2022 }, { 0xB8, 0x201A }, { 0xB9, 0x201E }, { 0xBA, 0x201D }, { 0xBB, 0x00BB },
          { 0xBC, 0x2026 }, { 0xBD, 0x2030 }, { 0xBF, 0x00BF }, { 0xC1, 0x0060 }, { 0xC2, 0x00B4 },
          { 0xC3, 0x02C6 }, { 0xC4, 0x02DC }, { 0xC5, 0x00AF }, { 0xC6, 0x02D8 }, { 0xC7, 0x02D9 },
          { 0xC8, 0x00A8 }, { 0xCA, 0x02DA }, { 0xCB, 0x00B8 }, { 0xCD, 0x02DD }, { 0xCE, 0x02DB },
          { 0xCF, 0x02C7 }, { 0xD0, 0x2014 }, { 0xE1, 0x00C6 }, { 0xE3, 0x00AA }, { 0xE8, 0x0141 },
          { 0xE9, 0x00D8 }, { 0xEA, 0x0152 }, { 0xEB, 0x00BA }, { 0xF1, 0x00E6 }, { 0xF5, 0x0131 },
          { 0xF8, 0x0142 }, { 0xF9, 0x00F8 }, { 0xFA, 0x0153 }, { 0xFB, 0x00DF } };

uint32_t BaseEncodingUnicode(const std::string& encoding, int code)
{
    if (encoding == "/StandardEncoding") {
        if (code == 0x27) return 0x2019;
        if (code == 0x60) return 0x2018;
        if (code >= 0x20 && code < 0x7F) return uint32_t(code);
        for (const auto& [c, u] : StandardHigh)
            if (c == code) return u;
        return 0;
    }
    // WinAnsiEncoding, and the printable ASCII of MacRomanEncoding, which
    // is the same.
    if (code >= 0x20 && code < 0x7F) return uint32_t(code);
    if (encoding == "/MacRomanEncoding") return 0;
    if (code >= 0x80 && code < 0xA0) return WinAnsiHigh[code - 0x80];
    if (code >= 0xA0) return uint32_t(code);
    return 0;
}

uint16_t Be16(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size()) return 0;
    return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1]));
}

uint32_t Be32(const QByteArray& b, qsizetype at)
{
    return uint32_t(Be16(b, at)) << 16 | Be16(b, at + 2);
}

QByteArray ToBytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The bytes of a hexadecimal CMap string "<...>".
QByteArray HexBytes(const QByteArray& token)
{
    return QByteArray::fromHex(token.mid(1, token.size() - 2));
}

uint32_t BytesValue(const QByteArray& bytes)
{
    uint32_t v = 0;
    for (char c : bytes)
        v = v << 8 | uint8_t(c);
    return v;
}

// The first character of a UTF-16BE destination of a ToUnicode CMap.
uint32_t Utf16First(const QByteArray& bytes)
{
    if (bytes.size() < 2) return bytes.isEmpty() ? 0 : uint8_t(bytes[0]);
    const uint16_t hi = Be16(bytes, 0);
    if (QChar::isHighSurrogate(hi) && bytes.size() >= 4) return QChar::surrogateToUcs4(hi, Be16(bytes, 2));
    return hi;
}

// The tokens of a CMap, one at a time: hexadecimal strings, brackets and
// words; strings, which name the CMap's registry, and comments are passed
// over.
class CMapReader
{
public:
    explicit CMapReader(const QByteArray& text)
        : text(text)
    {
    }

    bool Next(QByteArray& token)
    {
        const qsizetype size = text.size();
        while (i < size) {
            const char c = text[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '%') {
                while (i < size && text[i] != '\n' && text[i] != '\r')
                    ++i;
            } else if (c == '<' && i + 1 < size && text[i + 1] == '<') {
                token = "<<";
                i += 2;
                return true;
            } else if (c == '<') {
                const qsizetype close = text.indexOf('>', i);
                const qsizetype end = close < 0 ? size : close + 1;
                token = text.mid(i, end - i);
                token.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
                i = end;
                return true;
            } else if (c == '[' || c == ']') {
                token = QByteArray(1, c);
                ++i;
                return true;
            } else if (c == '(') {
                int depth = 0;
                while (i < size) {
                    if (text[i] == '\\')
                        ++i;
                    else if (text[i] == '(')
                        ++depth;
                    else if (text[i] == ')' && --depth == 0)
                        break;
                    ++i;
                }
                ++i;
            } else {
                const qsizetype from = i;
                while (i < size && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '<'
                    && text[i] != '[' && text[i] != ']' && text[i] != '(' && text[i] != '%')
                    ++i;
                if (i == from) ++i;
                token = text.mid(from, i - from);
                return true;
            }
        }
        return false;
    }

private:
    const QByteArray& text;
    qsizetype i = 0;
};

bool IsHex(const QByteArray& token)
{
    return token.size() >= 2 && token.startsWith('<') && token.endsWith('>') && token != "<<";
}

double NumberOf(QPDFObjectHandle o, double fallback = 0.0)
{
    return o.isNumber() ? o.getNumericValue() : fallback;
}

} // namespace

std::vector<PdfCodeRange> ParsePdfToUnicode(const QByteArray& text, ImportBudget* budget)
{
    std::vector<PdfCodeRange> out;
    CMapReader reader(text);
    enum
    {
        None,
        Chars,
        Ranges
    } mode
        = None;
    // The hexadecimal operands of the entry being read.
    QByteArray first, second;
    int operands = 0;
    QByteArray t;
    const auto spend = [budget] { return !budget || budget->Spend(1); };
    // Each range holds its bytes in the budget; the caller gives them back.
    const auto add = [&](PdfCodeRange range) {
        if (budget && !budget->Hold(qint64(sizeof(PdfCodeRange)))) return false;
        out.push_back(range);
        return true;
    };
    while (reader.Next(t) && spend()) {
        if (t == "beginbfchar" || t == "beginbfrange" || t == "endbfchar" || t == "endbfrange") {
            mode = t == "beginbfchar" ? Chars : t == "beginbfrange" ? Ranges : None;
            operands = 0;
            continue;
        }
        if (mode == None) continue;
        const bool hex = IsHex(t);
        if (operands < (mode == Chars ? 1 : 2)) {
            if (!hex) {
                operands = 0;
            } else {
                (operands == 0 ? first : second) = t;
                ++operands;
            }
            continue;
        }
        const uint32_t lo = BytesValue(HexBytes(first));
        operands = 0;
        if (mode == Chars) {
            if (hex && !add({ lo, lo, double(Utf16First(HexBytes(t))), false })) break;
            continue;
        }
        const uint32_t hi = BytesValue(HexBytes(second));
        if (hex) {
            if (!add({ lo, hi, double(Utf16First(HexBytes(t))), true })) break;
        } else if (t == "[") {
            // Each code of the range its own destination.
            bool more = true;
            for (uint32_t c = lo; more && reader.Next(t) && t != "]" && spend(); ++c)
                if (IsHex(t) && c <= hi) more = add({ c, c, double(Utf16First(HexBytes(t))), false });
            if (!more) break;
        }
    }
    return out;
}

template<class T> void FillPdfCodeRanges(std::vector<T>& table, const std::vector<PdfCodeRange>& ranges)
{
    const auto size = uint32_t(std::min<size_t>(table.size(), UINT32_MAX - 1));
    // next[c]: the first code from c on not yet written (size: none left).
    std::vector<uint32_t> next(size_t(size) + 1);
    std::iota(next.begin(), next.end(), 0u);
    const auto free = [&next](uint32_t c) {
        uint32_t root = c;
        while (next[root] != root)
            root = next[root];
        while (next[c] != root)
            c = std::exchange(next[c], root);
        return root;
    };
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
        if (range->lo >= size || range->hi < range->lo) continue;
        const uint32_t hi = std::min(range->hi, size - 1);
        for (uint32_t c = free(range->lo); c <= hi; c = free(c + 1)) {
            table[c] = T(range->counts ? range->value + double(c - range->lo) : range->value);
            next[c] = c + 1;
        }
    }
}

template void FillPdfCodeRanges<uint32_t>(std::vector<uint32_t>&, const std::vector<PdfCodeRange>&);
template void FillPdfCodeRanges<float>(std::vector<float>&, const std::vector<PdfCodeRange>&);

uint32_t PdfGlyphNameUnicode(const QByteArray& name)
{
    static const QHash<QByteArray, uint32_t> names = [] {
        QHash<QByteArray, uint32_t> n {
            { "space", 0x20 },
            { "exclam", 0x21 },
            { "quotedbl", 0x22 },
            { "numbersign", 0x23 },
            { "dollar", 0x24 },
            { "percent", 0x25 },
            { "ampersand", 0x26 },
            { "quotesingle", 0x27 },
            { "parenleft", 0x28 },
            { "parenright", 0x29 },
            { "asterisk", 0x2A },
            { "plus", 0x2B },
            { "comma", 0x2C },
            { "hyphen", 0x2D },
            { "period", 0x2E },
            { "slash", 0x2F },
            { "zero", 0x30 },
            { "one", 0x31 },
            { "two", 0x32 },
            { "three", 0x33 },
            { "four", 0x34 },
            { "five", 0x35 },
            { "six", 0x36 },
            { "seven", 0x37 },
            { "eight", 0x38 },
            { "nine", 0x39 },
            { "colon", 0x3A },
            { "semicolon", 0x3B },
            { "less", 0x3C },
            { "equal", 0x3D },
            { "greater", 0x3E },
            { "question", 0x3F },
            { "at", 0x40 },
            { "bracketleft", 0x5B },
            { "backslash", 0x5C },
            { "bracketright", 0x5D },
            { "asciicircum", 0x5E },
            { "underscore", 0x5F },
            { "grave", 0x60 },
            { "braceleft", 0x7B },
            { "bar", 0x7C },
            { "braceright", 0x7D },
            { "asciitilde", 0x7E },
            { "quoteleft", 0x2018 },
            { "quoteright", 0x2019 },
            { "quotedblleft", 0x201C },
            { "quotedblright", 0x201D },
            { "quotesinglbase", 0x201A },
            { "quotedblbase", 0x201E },
            { "endash", 0x2013 },
            { "emdash", 0x2014 },
            { "bullet", 0x2022 },
            { "ellipsis", 0x2026 },
            { "dagger", 0x2020 },
            { "daggerdbl", 0x2021 },
            { "perthousand", 0x2030 },
            { "guilsinglleft", 0x2039 },
            { "guilsinglright", 0x203A },
            { "trademark", 0x2122 },
            { "Euro", 0x20AC },
            { "florin", 0x0192 },
            { "circumflex", 0x02C6 },
            { "tilde", 0x02DC },
            { "fi", 0xFB01 },
            { "fl", 0xFB02 },
            { "minus", 0x2212 },
            { "fraction", 0x2044 },
            { "nbspace", 0xA0 },
            { "nonbreakingspace", 0xA0 },
            { "exclamdown", 0xA1 },
            { "cent", 0xA2 },
            { "sterling", 0xA3 },
            { "currency", 0xA4 },
            { "yen", 0xA5 },
            { "brokenbar", 0xA6 },
            { "section", 0xA7 },
            { "dieresis", 0xA8 },
            { "copyright", 0xA9 },
            { "ordfeminine", 0xAA },
            { "guillemotleft", 0xAB },
            { "logicalnot", 0xAC },
            { "registered", 0xAE },
            { "macron", 0xAF },
            { "degree", 0xB0 },
            { "plusminus", 0xB1 },
            { "twosuperior", 0xB2 },
            { "threesuperior", 0xB3 },
            { "acute", 0xB4 },
            { "mu", 0xB5 },
            { "paragraph", 0xB6 },
            { "periodcentered", 0xB7 },
            { "cedilla", 0xB8 },
            { "onesuperior", 0xB9 },
            { "ordmasculine", 0xBA },
            { "guillemotright", 0xBB },
            { "onequarter", 0xBC },
            { "onehalf", 0xBD },
            { "threequarters", 0xBE },
            { "questiondown", 0xBF },
            { "AE", 0xC6 },
            { "Eth", 0xD0 },
            { "multiply", 0xD7 },
            { "Oslash", 0xD8 },
            { "Thorn", 0xDE },
            { "germandbls", 0xDF },
            { "ae", 0xE6 },
            { "eth", 0xF0 },
            { "divide", 0xF7 },
            { "oslash", 0xF8 },
            { "thorn", 0xFE },
            { "dotlessi", 0x131 },
            { "Lslash", 0x141 },
            { "lslash", 0x142 },
            { "OE", 0x152 },
            { "oe", 0x153 },
            { "ring", 0x2DA },
            { "caron", 0x2C7 },
            { "breve", 0x2D8 },
            { "dotaccent", 0x2D9 },
            { "ogonek", 0x2DB },
            { "hungarumlaut", 0x2DD },
        };
        // Accented Latin letters: the letter and the accent's name
        // ("Aacute", "ccedilla", "zcaron").
        static const QHash<uint32_t, const char*> accents { { 0x300, "grave" }, { 0x301, "acute" },
            { 0x302, "circumflex" }, { 0x303, "tilde" }, { 0x308, "dieresis" }, { 0x30A, "ring" },
            { 0x327, "cedilla" }, { 0x30C, "caron" } };
        for (uint32_t u = 0xC0; u < 0x180; ++u) {
            const QString d = QChar::decomposition(char32_t(u));
            if (d.size() != 2 || !accents.contains(d[1].unicode())) continue;
            n.insert(QByteArray(1, char(d[0].unicode())) + accents.value(d[1].unicode()), u);
        }
        return n;
    }();
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) return uint8_t(name[0]);
    // "A.sc", "f_i": the part before a suffix names the character.
    QByteArray base = name;
    const qsizetype dot = base.indexOf('.');
    if (dot > 0) base.truncate(dot);
    if (base.size() == 1 && std::isalpha(static_cast<unsigned char>(base[0]))) return uint8_t(base[0]);
    bool ok = false;
    if (base.startsWith("uni") && base.size() >= 7) {
        const uint32_t v = base.mid(3, 4).toUInt(&ok, 16);
        if (ok) return v;
    }
    if (base.startsWith('u') && base.size() >= 5 && base.size() <= 7) {
        const uint32_t v = base.mid(1).toUInt(&ok, 16);
        if (ok) return v;
    }
    return names.value(base, 0);
}

int FindCmapSubtable(const QByteArray& cmap, int platform, int encoding)
{
    const int count = Be16(cmap, 2);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 4 + 8 * qsizetype(i);
        if (Be16(cmap, record) == platform && Be16(cmap, record + 2) == encoding) {
            const uint32_t offset = Be32(cmap, record + 4);
            if (offset + 4 <= uint32_t(cmap.size())) return int(offset);
        }
    }
    return -1;
}

quint32 CmapGlyph(const QByteArray& cmap, int at, uint32_t code)
{
    if (at < 0) return 0;
    switch (Be16(cmap, at)) {
    case 0:
        return code < 256 && at + 6 + qsizetype(code) < cmap.size() ? uint8_t(cmap[at + 6 + qsizetype(code)])
                                                                    : 0;
    case 4: {
        if (code > 0xFFFF) return 0;
        const int segments = Be16(cmap, at + 6) / 2;
        const qsizetype ends = at + 14;
        const qsizetype starts = ends + 2 * segments + 2;
        const qsizetype deltas = starts + 2 * segments;
        const qsizetype ranges = deltas + 2 * segments;
        for (int s = 0; s < segments; ++s) {
            if (code > Be16(cmap, ends + 2 * s)) continue;
            const uint16_t start = Be16(cmap, starts + 2 * s);
            if (code < start) return 0;
            const uint16_t delta = Be16(cmap, deltas + 2 * s);
            const uint16_t range = Be16(cmap, ranges + 2 * s);
            if (range == 0) return uint16_t(code + delta);
            const qsizetype glyphAt = ranges + 2 * s + range + 2 * qsizetype(code - start);
            const uint16_t glyph = Be16(cmap, glyphAt);
            return glyph == 0 ? 0 : uint16_t(glyph + delta);
        }
        return 0;
    }
    case 6: {
        const uint16_t first = Be16(cmap, at + 6);
        const uint16_t count = Be16(cmap, at + 8);
        if (code < first || code >= uint32_t(first) + count) return 0;
        return Be16(cmap, at + 10 + 2 * qsizetype(code - first));
    }
    case 12: {
        const uint32_t groups = Be32(cmap, at + 12);
        for (uint32_t g = 0; g < groups && at + 16 + 12 * qsizetype(g) + 12 <= cmap.size(); ++g) {
            const qsizetype record = at + 16 + 12 * qsizetype(g);
            const uint32_t start = Be32(cmap, record), end = Be32(cmap, record + 4);
            if (code >= start && code <= end) return Be32(cmap, record + 8) + (code - start);
        }
        return 0;
    }
    default:
        return 0;
    }
}

PdfFont::PdfFont(QPDFObjectHandle font, const StreamReader& read, ImportBudget* budget)
    : budget(budget)
{
    if (!font.isDictionary()) {
        problem = QStringLiteral("not a font dictionary");
        return;
    }
    QPDFObjectHandle subtype = font.getKey("/Subtype");
    try {
        if (subtype.isNameAndEquals("/Type0")) {
            ReadComposite(font, read);
        } else if (subtype.isNameAndEquals("/TrueType") || subtype.isNameAndEquals("/Type1")
            || subtype.isNameAndEquals("/MMType1")) {
            ReadSimple(font, font.getKey("/FontDescriptor"), read);
        } else {
            problem
                = QStringLiteral("font type %1 is not read")
                      .arg(QString::fromStdString(subtype.isName() ? subtype.getName() : std::string("?")));
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        readable = false;
        problem = QString::fromLocal8Bit(e.what());
    }
    if (budget && budget->Stopped()) {
        readable = false;
        problem = QStringLiteral("the import stopped while the font was read");
    }
}

PdfFont::~PdfFont()
{
    if (budget) budget->Release(held);
}

bool PdfFont::Spend(qint64 units) const
{
    return !budget || budget->Spend(units);
}

void PdfFont::Give(qint64 bytes) const
{
    held -= bytes;
    if (budget) budget->Release(bytes);
}

bool PdfFont::Hold(qint64 bytes) const
{
    if (!budget) return true;
    held += bytes;
    return budget->Hold(bytes);
}

bool PdfFont::LoadProgram(QPDFObjectHandle descriptor, const StreamReader& read)
{
    if (!descriptor.isDictionary()) {
        problem = QStringLiteral("no font descriptor");
        return false;
    }
    QPDFObjectHandle program;
    for (const char* key : { "/FontFile2", "/FontFile3", "/FontFile" }) {
        program = descriptor.getKey(key);
        if (program.isStream()) break;
    }
    if (!program.isStream()) {
        problem = QStringLiteral("the font is not embedded");
        return false;
    }
    const QByteArray data = ToBytes(read(program));
    if (data.isEmpty()) {
        problem = QStringLiteral("the font program is empty or does not decode");
        return false;
    }
    // The font engine keeps the program and a face made of it while the
    // font lives.
    if (!Hold(2 * qint64(data.size()))) return false;
    raw.loadFromData(data, GlyphPixels, QFont::PreferNoHinting);
    if (!raw.isValid()) {
        problem = QStringLiteral("the font program does not read");
        return false;
    }
    cmap = raw.fontTable("cmap");
    trueType = !raw.fontTable("glyf").isEmpty();
    cmap30 = FindCmapSubtable(cmap, 3, 0);
    cmap10 = FindCmapSubtable(cmap, 1, 0);
    cmap31 = FindCmapSubtable(cmap, 3, 1);
    return true;
}

void PdfFont::ReadToUnicode(QPDFObjectHandle font, const StreamReader& read)
{
    QPDFObjectHandle map = font.getKey("/ToUnicode");
    if (!map.isStream()) return;
    const std::string text = read(map);
    const qint64 textBytes = qint64(text.size());
    if (!Hold(textBytes)) return;
    // The ranges hold their bytes in the budget as they are read.
    const std::vector<PdfCodeRange> ranges
        = ParsePdfToUnicode(QByteArray::fromRawData(text.data(), qsizetype(text.size())), budget);
    const qint64 rangeBytes = qint64(ranges.size() * sizeof(PdfCodeRange));
    held += rangeBytes;
    const uint32_t codes = composite ? CompositeCodes : 256;
    // The table stays; the union-find that fills it goes with the text.
    const qint64 tableBytes = qint64(codes) * qint64(sizeof(uint32_t));
    if (Hold(2 * tableBytes)) {
        toUnicode.assign(codes, 0);
        FillPdfCodeRanges(toUnicode, ranges);
    }
    Give(textBytes + rangeBytes + tableBytes);
}

uint32_t PdfFont::UnicodeOf(uint32_t code) const
{
    return code < toUnicode.size() ? toUnicode[code] : 0;
}

void PdfFont::ReadEncoding(QPDFObjectHandle font)
{
    QPDFObjectHandle encoding = font.getKey("/Encoding");
    std::string base;
    QPDFObjectHandle differences;
    if (encoding.isName()) {
        base = encoding.getName();
    } else if (encoding.isDictionary()) {
        if (encoding.getKey("/BaseEncoding").isName()) base = encoding.getKey("/BaseEncoding").getName();
        differences = encoding.getKey("/Differences");
    } else {
        return;
    }
    hasEncoding = true;
    for (int c = 0; c < 256; ++c)
        encodingUnicode[c] = BaseEncodingUnicode(base.empty() ? std::string("/StandardEncoding") : base, c);
    if (!differences.isArray()) return;
    int code = 0;
    for (int i = 0; i < differences.getArrayNItems() && Spend(1); ++i) {
        QPDFObjectHandle item = differences.getArrayItem(i);
        if (item.isInteger()) {
            code = int(item.getIntValue());
        } else if (item.isName()) {
            if (code >= 0 && code < 256)
                encodingUnicode[code] = PdfGlyphNameUnicode(QByteArray::fromStdString(item.getName()).mid(1));
            ++code;
        }
    }
}

void PdfFont::ReadSimple(QPDFObjectHandle font, QPDFObjectHandle descriptor, const StreamReader& read)
{
    if (!LoadProgram(descriptor, read)) return;
    ReadEncoding(font);
    ReadToUnicode(font, read);
    QPDFObjectHandle first = font.getKey("/FirstChar");
    firstChar = first.isInteger() ? int(first.getIntValue()) : 0;
    QPDFObjectHandle list = font.getKey("/Widths");
    // One byte codes: no width past the 256th serves.
    if (list.isArray())
        for (int i = 0; i < list.getArrayNItems() && i < 256 && Spend(1); ++i)
            widths.push_back(NumberOf(list.getArrayItem(i)));
    defaultWidth = descriptor.isDictionary() ? NumberOf(descriptor.getKey("/MissingWidth")) : 0.0;
    readable = true;
}

void PdfFont::ReadComposite(QPDFObjectHandle font, const StreamReader& read)
{
    composite = true;
    // Codes are CIDs of two bytes; other CMaps are not read.
    QPDFObjectHandle encoding = font.getKey("/Encoding");
    if (!encoding.isNameAndEquals("/Identity-H") && !encoding.isNameAndEquals("/Identity-V")) {
        problem = QStringLiteral("the font's character map is not read");
        return;
    }
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    QPDFObjectHandle cidFont = descendants.isArray() && descendants.getArrayNItems() > 0
        ? descendants.getArrayItem(0)
        : descendants;
    if (!cidFont.isDictionary()) {
        problem = QStringLiteral("no descendant font");
        return;
    }
    if (!LoadProgram(cidFont.getKey("/FontDescriptor"), read)) return;
    ReadToUnicode(font, read);
    QPDFObjectHandle map = cidFont.getKey("/CIDToGIDMap");
    if (map.isStream()) {
        const std::string bytes = read(map);
        // Two-byte codes: a map past 65,536 CIDs maps none more.
        cidToGid.resize(std::min<size_t>(bytes.size() / 2, CompositeCodes));
        if (!Hold(qint64(cidToGid.size() * sizeof(quint16)))) return;
        for (size_t i = 0; i < cidToGid.size(); ++i)
            cidToGid[i] = quint16(uint8_t(bytes[2 * i]) << 8 | uint8_t(bytes[2 * i + 1]));
        cidIsGlyph = false;
    }
    defaultWidth = NumberOf(cidFont.getKey("/DW"), 1000.0);
    ReadCidWidths(cidFont.getKey("/W"));
    readable = true;
}

void PdfFont::ReadCidWidths(QPDFObjectHandle w)
{
    if (!w.isArray()) return;
    // "c [w1 w2 ...]" gives the CIDs from c on a width each, "first last w"
    // one width for the run; a later entry takes the CIDs it shares with an
    // earlier one. Each element read spends a step, each range read holds
    // its bytes until the table is filled.
    std::vector<PdfCodeRange> ranges;
    const auto add = [&](PdfCodeRange range) {
        if (!Hold(qint64(sizeof(PdfCodeRange)))) return false;
        ranges.push_back(range);
        return true;
    };
    const int n = w.getArrayNItems();
    for (int i = 0; i + 1 < n && Spend(1);) {
        QPDFObjectHandle a = w.getArrayItem(i);
        QPDFObjectHandle b = w.getArrayItem(i + 1);
        if (!a.isInteger() || a.getIntValue() < 0) break;
        const int64_t start = a.getIntValue();
        bool more = true;
        if (b.isArray()) {
            const int count = b.getArrayNItems();
            for (int j = 0; more && j < count && start + j < CompositeCodes && Spend(1); ++j)
                more = add({ uint32_t(start + j), uint32_t(start + j), NumberOf(b.getArrayItem(j)), false });
            i += 2;
        } else if (b.isInteger() && i + 2 < n) {
            const int64_t last = std::min<int64_t>(b.getIntValue(), CompositeCodes - 1);
            if (start < CompositeCodes && last >= start)
                more = add({ uint32_t(start), uint32_t(last), NumberOf(w.getArrayItem(i + 2)), false });
            i += 3;
        } else {
            break;
        }
        if (!more) break;
    }
    const qint64 rangeBytes = qint64(ranges.size() * sizeof(PdfCodeRange));
    const qint64 tableBytes = qint64(CompositeCodes) * qint64(sizeof(float));
    if (!ranges.empty() && Hold(2 * tableBytes)) {
        cidWidths.assign(CompositeCodes, std::numeric_limits<float>::quiet_NaN());
        FillPdfCodeRanges(cidWidths, ranges);
        Give(tableBytes);
    }
    Give(rangeBytes);
}

std::vector<PdfFont::Code> PdfFont::Codes(const std::string& text) const
{
    std::vector<Code> codes;
    if (composite) {
        for (size_t i = 0; i + 1 < text.size(); i += 2)
            codes.push_back({ uint32_t(uint8_t(text[i]) << 8 | uint8_t(text[i + 1])), 2 });
    } else {
        for (char c : text)
            codes.push_back({ uint8_t(c), 1 });
    }
    return codes;
}

double PdfFont::Width(uint32_t code) const
{
    if (composite) {
        const float width
            = code < cidWidths.size() ? cidWidths[code] : std::numeric_limits<float>::quiet_NaN();
        return std::isnan(width) ? defaultWidth : double(width);
    }
    const qsizetype index = qsizetype(code) - firstChar;
    if (index >= 0 && index < qsizetype(widths.size())) return widths[size_t(index)];
    if (defaultWidth > 0.0 || !readable) return defaultWidth;
    // Without a width in the file the program's advance serves.
    const quint32 glyph = GlyphIndex(code);
    if (glyph == 0) return 0.0;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32> { glyph });
    return advances.isEmpty() ? 0.0 : advances.first().x() * 1000.0 / GlyphPixels;
}

quint32 PdfFont::GlyphForUnicode(uint32_t unicode) const
{
    if (unicode == 0) return 0;
    if (trueType && cmap31 >= 0) return CmapGlyph(cmap, cmap31, unicode);
    // Other programs: the font engine's Unicode map (for CFF and Type 1
    // fonts it comes from the glyph names).
    const char32_t character = unicode;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&character, 1));
    return glyphs.isEmpty() ? 0 : glyphs.first();
}

quint32 PdfFont::GlyphIndex(uint32_t code) const
{
    if (composite) {
        if (cidIsGlyph) return code;
        return code < cidToGid.size() ? cidToGid[code] : 0;
    }
    quint32 glyph = 0;
    // An encoding the file states names the characters; a symbolic
    // TrueType font maps its codes itself (3,0 at 0xF000 and the like,
    // or Macintosh 1,0).
    if (hasEncoding && encodingUnicode[code & 0xFF]) glyph = GlyphForUnicode(encodingUnicode[code & 0xFF]);
    if (!glyph && trueType && cmap30 >= 0)
        for (uint32_t offset : { 0u, 0xF000u, 0xF100u, 0xF200u })
            if ((glyph = CmapGlyph(cmap, cmap30, offset + code)) != 0) break;
    if (!glyph && trueType && cmap10 >= 0) glyph = CmapGlyph(cmap, cmap10, code);
    if (!glyph && UnicodeOf(code)) glyph = GlyphForUnicode(UnicodeOf(code));
    if (!glyph && !hasEncoding && code >= 0x20 && code < 0x7F) glyph = GlyphForUnicode(code);
    return glyph;
}

QPainterPath PdfFont::Outline(uint32_t code) const
{
    if (!readable) return {};
    const quint32 glyph = GlyphIndex(code);
    if (glyph == 0) return {};
    auto found = outlines.constFind(glyph);
    if (found != outlines.constEnd()) return found.value();
    // The engine's outline is in pixels with y down.
    const QPainterPath path
        = QTransform::fromScale(1.0 / GlyphPixels, -1.0 / GlyphPixels).map(raw.pathForGlyph(glyph));
    // Kept for the font's life: the outline's points count as a path's.
    if (!Hold(ImportBudget::PointBytes * path.elementCount())) return {};
    outlines.insert(glyph, path);
    return path;
}
