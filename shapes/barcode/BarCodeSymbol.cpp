#include "shapes/barcode/BarCodeSymbol.h"

#include "shapes/PathShape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/barcode/BarCodeTypeTable.h"
#include "shapes/text/TextShape.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <opencv2/aruco.hpp>
#include <zint.h>

namespace {

// The newest predefined dictionary of the OpenCV the program is built with;
// later numbers would silently give another one. The ArUco MIP family came
// with OpenCV 4.7.
#if CV_VERSION_MAJOR > 4 || (CV_VERSION_MAJOR == 4 && CV_VERSION_MINOR >= 7)
constexpr int LastPredefinedDictionary = cv::aruco::DICT_ARUCO_MIP_36h11;
#else
constexpr int LastPredefinedDictionary = cv::aruco::DICT_APRILTAG_36h11;
#endif

// EAN and UPC symbols print their digits in a monospaced font.
bool UsesMonospace(int symbology)
{
    switch (symbology) {
    case 13:
    case 14:
    case 34:
    case 35:
    case 37:
    case 38:
    case 69:
    case 130:
    case 135:
    case 136:
        return true;
    default:
        return false;
    }
}

// zint's messages read "Error 284: Invalid character ..."; the user sees the part after the number.
QString ZintMessage(const char* text)
{
    const QString all = QString::fromUtf8(text);
    const qsizetype colon = all.indexOf(QLatin1Char(':'));
    if (colon < 0) return all;
    qsizetype start = colon + 1;
    if (start < all.size() && all[start] == QLatin1Char(' ')) ++start;
    return all.mid(start);
}

struct ZintDeleter
{
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

bool MakeZintSymbol(BarCodeShape& bc, const QByteArray& bytes, BarCodeSymbol& out)
{
    const std::unique_ptr<zint_symbol, ZintDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        bc.LastError = QStringLiteral("Out of memory");
        return false;
    }
    symbol->symbology = bc.BarCodeType;
    symbol->show_hrt = bc.ShowText ? 1 : 0;
    symbol->option_1 = bc.Option1;
    symbol->option_2 = bc.Option2;
    symbol->option_3 = bc.Option3;
    symbol->input_mode = bc.InputMode;
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    if (result != 0 || !symbol->vector) {
        bc.LastError = ZintMessage(symbol->errtxt);
        return false;
    }
    const zint_vector* v = symbol->vector;
    out = BarCodeSymbol {};
    out.width = v->width;
    out.height = v->height;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        out.rects.append({ r->x, r->y, r->width, r->height });
    for (const zint_vector_hexagon* h = v->hexagons; h; h = h->next)
        out.hexagons.append({ h->x, h->y, h->diameter, h->rotation });
    for (const zint_vector_circle* c = v->circles; c; c = c->next)
        out.circles.append({ c->x, c->y, c->diameter, c->width });
    for (const zint_vector_string* s = v->strings; s; s = s->next) {
        BarCodeSymbol::Text t;
        t.x = s->x;
        t.y = s->y;
        t.size = s->fsize;
        t.rotation = s->rotation;
        t.align = s->halign;
        t.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        out.texts.append(t);
    }
    out.monospace = UsesMonospace(bc.BarCodeType);
    out.bold = (symbol->output_options & BOLD_TEXT) != 0 && !out.monospace;
    return true;
}

QString Number(float v)
{
    return QString::number(double(v), 'g', 6);
}

void AppendClosedPolygon(PathShape& out, const Point2* pts, int n, const Matrix2& m)
{
    const int first = out.AddVert(Vert(m.Map(pts[0])));
    int previous = first;
    for (int i = 1; i < n; ++i) {
        const int v = out.AddVert(Vert(m.Map(pts[i])));
        out.AddPrim(Prim::Line, previous, v);
        previous = v;
    }
    out.AddPrim(Prim::Line, previous, first);
}

void AppendCircle(PathShape& out, const Point2& centre, float r, const Matrix2& m)
{
    if (!(r > 0.0f)) return;
    const float k = r * 0.5522847f;
    const Point2 d[4] = { { r, 0 }, { 0, r }, { -r, 0 }, { 0, -r } };
    int idx[4];
    for (int i = 0; i < 4; ++i) {
        const Point2 p = centre + d[i];
        // Tangents run counter-clockwise in symbol units.
        const Point2 t(-d[i].y / r * k, d[i].x / r * k);
        idx[i] = out.AddVert(Vert(m.Map(p), m.Map(p + t), m.Map(p - t)));
    }
    for (int i = 0; i < 4; ++i)
        out.AddPrim(Prim::Bezier, idx[i], idx[(i + 1) % 4]);
}

QFont SymbolFont(const BarCodeSymbol& symbol)
{
    QFont font;
    if (symbol.monospace) {
        font.setFamilies({ QStringLiteral("monospace") });
        font.setStyleHint(QFont::Monospace);
    } else {
        font.setFamilies({ QStringLiteral("Arial"), QStringLiteral("sans-serif") });
        font.setStyleHint(QFont::SansSerif);
    }
    font.setBold(symbol.bold);
    return font;
}

} // namespace

bool MarkerDictionaryAvailable(int dictionary)
{
    return dictionary >= 0 && dictionary <= LastPredefinedDictionary;
}

bool MakeMarkerSymbol(
    const BarCodeTypeInfo& info, const QByteArray& bytes, int border, BarCodeSymbol& out, QString& error)
{
    bool ok = false;
    const int id = bytes.trimmed().toInt(&ok, 10);
    if (!ok) {
        error = QStringLiteral("Invalid Number");
        return false;
    }
    if (!MarkerDictionaryAvailable(info.MarkerDictionary)) {
        error = QStringLiteral("Marker type not available");
        return false;
    }
    cv::Mat image;
    try {
        const cv::Ptr<cv::aruco::Dictionary> dictionary
            = cv::aruco::getPredefinedDictionary(info.MarkerDictionary);
        if (id < 0 || id >= dictionary->bytesList.rows) {
            error = QStringLiteral("Invalid Tag ID");
            return false;
        }
        const int n = dictionary->markerSize + 2 * border;
        dictionary->drawMarker(id, n, image, border);
    } catch (const cv::Exception& e) {
        error = QString::fromStdString(e.msg);
        return false;
    }
    const int n = image.rows;
    if (n <= 0 || image.cols != n || image.type() != CV_8UC1) {
        error = QStringLiteral("Marker type not available");
        return false;
    }
    // The image is placed turned by half a turn.
    std::vector<bool> dark(size_t(n) * size_t(n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            dark[size_t(r) * size_t(n) + size_t(c)] = image.at<uint8_t>(n - 1 - r, n - 1 - c) < 128;
    out = BarCodeSymbol {};
    out.width = out.height = float(n * 10);
    out.rects = MergeMarkerCells(dark, n);
    out.marker = true;
    return true;
}

QList<BarCodeSymbol::Rect> MergeMarkerCells(const std::vector<bool>& dark, int n)
{
    struct Open
    {
        int start, length, height;
    };
    QList<BarCodeSymbol::Rect> out;
    auto write = [&](const Open& o, int row) {
        out.append({ float(o.start * 10), float((row - o.height) * 10), float(o.length * 10),
            float(o.height * 10) });
    };
    QList<Open> open; // in increasing start column
    for (int row = 0; row < n; ++row) {
        QList<Open> runs;
        for (int c = 0; c < n;) {
            if (!dark[size_t(row) * size_t(n) + size_t(c)]) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < n && dark[size_t(row) * size_t(n) + size_t(c)])
                ++c;
            runs.append({ start, c - start, 1 });
        }
        QList<Open> next;
        QList<bool> taken(runs.size(), false);
        for (const Open& o : std::as_const(open)) {
            int match = -1;
            for (int i = 0; i < runs.size(); ++i)
                if (!taken[i] && runs[i].start == o.start && runs[i].length == o.length) match = i;
            if (match < 0) {
                write(o, row);
                continue;
            }
            taken[match] = true;
            next.append({ o.start, o.length, o.height + 1 });
        }
        for (int i = 0; i < runs.size(); ++i)
            if (!taken[i]) next.append(runs[i]);
        std::sort(next.begin(), next.end(), [](const Open& a, const Open& b) { return a.start < b.start; });
        open = next;
    }
    for (const Open& o : std::as_const(open))
        write(o, n);
    return out;
}

bool MakeSymbol(BarCodeShape& barCode, const QByteArray& bytes, BarCodeSymbol& out)
{
    const BarCodeTypeInfo info = LookupBarCodeType(barCode.BarCodeType);
    if (info.IsMarker()) return MakeMarkerSymbol(info, bytes, 1, out, barCode.LastError);
    return MakeZintSymbol(barCode, bytes, out);
}

QByteArray WriteSymbolSVG(const BarCodeSymbol& symbol)
{
    QString s;
    s += QStringLiteral("<?xml version=\"1.0\" standalone=\"no\"?>\n");
    s += QStringLiteral("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n");
    s += QStringLiteral("<svg width=\"%1\" height=\"%2\" stroke=\"none\" version=\"1.1\" "
                        "xmlns=\"http://www.w3.org/2000/svg\">\n")
             .arg(std::ceil(double(symbol.width)))
             .arg(std::ceil(double(symbol.height)));
    s += QStringLiteral("<g id=\"barcode\" fill=\"#000000\">\n");
    // A marker writes its path even when it has no dark cell.
    if (!symbol.rects.isEmpty() || symbol.marker) {
        s += QStringLiteral("  <path d=\"");
        for (const BarCodeSymbol::Rect& r : symbol.rects)
            s += QLatin1Char('M') + Number(r.x) + QLatin1Char(' ') + Number(r.y) + QLatin1Char('h')
                + Number(r.width) + QLatin1Char('v') + Number(r.height) + QStringLiteral("h-")
                + Number(r.width) + QLatin1Char('Z');
        s += QStringLiteral("\"/>");
    }
    const QString family
        = symbol.monospace ? QStringLiteral("monospace") : QStringLiteral("Arial, sans-serif");
    for (const BarCodeSymbol::Text& t : symbol.texts) {
        const QString anchor = t.align == BarCodeSymbol::Right ? QStringLiteral("end")
            : t.align == BarCodeSymbol::Left                   ? QStringLiteral("start")
                                                               : QStringLiteral("middle");
        s += QStringLiteral(
            "\n<text x=\"%1\" y=\"%2\" text-anchor=\"%3\" font-family=\"%4\" font-size=\"%5\"")
                 .arg(Number(t.x), Number(t.y), anchor, family, Number(t.size));
        if (symbol.bold) s += QStringLiteral(" font-weight=\"bold\"");
        if (t.rotation != 0)
            s += QStringLiteral(" transform=\"rotate(%1,%2,%3)\"")
                     .arg(t.rotation)
                     .arg(Number(t.x), Number(t.y));
        s += QLatin1Char('>') + t.text.toHtmlEscaped() + QStringLiteral("</text>");
    }
    s += QStringLiteral("\n</g>\n</svg>\n");
    return s.toUtf8();
}

QByteArray MakeSymbolSVG(BarCodeShape& barCode, const QByteArray& bytes)
{
    BarCodeSymbol symbol;
    if (!MakeSymbol(barCode, bytes, symbol)) return {};
    return WriteSymbolSVG(symbol);
}

QByteArray MakeMarkerSVG(const BarCodeTypeInfo& info, const QByteArray& bytes, int border, QString& error)
{
    BarCodeSymbol symbol;
    if (!MakeMarkerSymbol(info, bytes, border, symbol, error)) return {};
    return WriteSymbolSVG(symbol);
}

void AppendSymbolOutline(const BarCodeSymbol& symbol, PathShape& out, const Matrix2& m)
{
    for (const BarCodeSymbol::Rect& r : symbol.rects) {
        const Point2 pts[4] = { { r.x, r.y }, { r.x + r.width, r.y }, { r.x + r.width, r.y + r.height },
            { r.x, r.y + r.height } };
        AppendClosedPolygon(out, pts, 4, m);
    }
    for (const BarCodeSymbol::Hexagon& h : symbol.hexagons) {
        const float radius = h.diameter * 0.5f;
        const bool cornerUp = h.rotation == 0 || h.rotation == 180;
        constexpr float pi = std::numbers::pi_v<float>;
        Point2 pts[6];
        for (int i = 0; i < 6; ++i) {
            const float a = pi / 3.0f * float(i) + (cornerUp ? pi / 2.0f : 0.0f);
            pts[i] = Point2(h.x + radius * std::cos(a), h.y + radius * std::sin(a));
        }
        AppendClosedPolygon(out, pts, 6, m);
    }
    for (const BarCodeSymbol::Circle& c : symbol.circles) {
        const Point2 centre(c.x, c.y);
        if (c.width > 0.0f) {
            AppendCircle(out, centre, (c.diameter + c.width) * 0.5f, m);
            AppendCircle(out, centre, (c.diameter - c.width) * 0.5f, m);
        } else {
            AppendCircle(out, centre, c.diameter * 0.5f, m);
        }
    }
    if (symbol.texts.isEmpty()) return;
    // Glyphs are taken at a large pixel size and scaled down, as texts are.
    constexpr float pixelSize = 256.0f;
    QFont font = SymbolFont(symbol);
    font.setPixelSize(int(pixelSize));
    const QFontMetricsF metrics(font);
    for (const BarCodeSymbol::Text& t : symbol.texts) {
        if (t.text.isEmpty() || !(t.size > 0.0f)) continue;
        const float scale = t.size / pixelSize;
        const float advance = float(metrics.horizontalAdvance(t.text)) * scale;
        float left = t.x;
        if (t.align == BarCodeSymbol::Centre)
            left -= advance * 0.5f;
        else if (t.align == BarCodeSymbol::Right)
            left -= advance;
        QPainterPath glyphs;
        glyphs.addText(0, 0, font, t.text);
        QTransform place;
        place.translate(t.x, t.y);
        place.rotate(t.rotation);
        place.translate(left - t.x, 0);
        place.scale(scale, scale);
        AppendPainterPath(out, place.map(glyphs), 1.0f, 1.0f, m, false);
    }
}
