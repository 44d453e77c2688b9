#include "formats/svg/SVGTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/registry/ImportBudget.h"
#include "formats/svg/SvgTree.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>
#include <memory>

namespace {

constexpr float PixelSize96 = 0.26458332f;
constexpr float PixelSize72 = 0.35277778f;

QString Tr(const char* text, int n = -1)
{
    return QCoreApplication::translate("SVGTranslator", text, nullptr, n);
}

// The length unit suffixes, matched with their letter case.
bool UnitOfSuffix(QStringView suffix, SvgLengthUnit& unit)
{
    struct Entry
    {
        const char* text;
        SvgLengthUnit unit;
    };
    static const Entry table[] = {
        { "mm", SvgLengthUnit::Mm },
        { "cm", SvgLengthUnit::Cm },
        { "in", SvgLengthUnit::In },
        { "px", SvgLengthUnit::Px },
        { "pt", SvgLengthUnit::Pt },
        { "pc", SvgLengthUnit::Pc },
        { "%", SvgLengthUnit::Percent },
        { "em", SvgLengthUnit::Em },
        { "ex", SvgLengthUnit::Ex },
        { "ch", SvgLengthUnit::Ch },
        { "cap", SvgLengthUnit::Cap },
        { "q", SvgLengthUnit::Q },
        { "Q", SvgLengthUnit::Q },
        { "vw", SvgLengthUnit::Vw },
        { "vh", SvgLengthUnit::Vh },
        { "vmin", SvgLengthUnit::Vmin },
        { "vmax", SvgLengthUnit::Vmax },
        { "rem", SvgLengthUnit::Rem },
    };
    if (suffix.isEmpty()) {
        unit = SvgLengthUnit::None;
        return true;
    }
    for (const Entry& e : table) {
        if (suffix == QLatin1String(e.text)) {
            unit = e.unit;
            return true;
        }
    }
    return false;
}

} // namespace

SVGTranslator::SVGTranslator()
{
    const Preferences* prefs = theApp.preferences;
    pixelSize = prefs && !prefs->Svg96dpi ? PixelSize72 : PixelSize96;
}

SVGTranslator::~SVGTranslator()
{
    for (const SvgDefinition& d : std::as_const(definitions))
        if (d.owned) delete d.shape;
}

bool SVGTranslator::Spend(qint64 shapes, qint64 points)
{
    if (!budget) return true;
    return budget->Hold(shapes * ImportBudget::ShapeOverhead + points * ImportBudget::PointBytes)
        && budget->Spend(shapes + points);
}

bool SVGTranslator::Stopped() const
{
    return budget && budget->Stopped();
}

Shape* SVGTranslator::Import(const char* data, size_t size)
{
    definitionMode = false;
    // A map left by an earlier import would point at its deleted shapes.
    layerMap = ImportLayerMap();
    undefinable.clear();
    depth = 0;
    usesLeftOut = 0;
    picturesLeftOut = 0;
    picturesUnloaded = 0;
    unloadedReason.clear();
    pictures.clear();
    textHeights.Clear();
    while (size > 0 && data[size - 1] == 0)
        --size;
    ImportBudgetScope scope(*this, qint64(size));
    budget = &scope.Budget();
    budget->AddText(qint64(size));
    Shape* result = scope.Run([&] { return ImportDocument(data, size); });
    budget = nullptr;
    // The decoded pictures are the shapes' now; the models go.
    pictures.clear();
    return result;
}

Shape* SVGTranslator::ImportDocument(const char* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(data, qsizetype(size));
    // The tree holds what the walk reads, counted in the budget; it goes
    // as the walk is done with its parts, and with the import.
    SvgTree document;
    const SvgTree::Result read = document.Read(bytes, Project::MaxGroupDepth, budget);
    if (read == SvgTree::Result::Stopped) return nullptr;
    if (read == SvgTree::Result::TooDeep) {
        // Deeper than a project file keeps groups: nothing is imported.
        const QString text
            = Tr("The drawing nests its elements deeper than %1 levels.\nNothing was imported.")
                  .arg(Project::MaxGroupDepth);
        if (quiet)
            qDebug().noquote() << Tr("Error parsing SVG") << text;
        else
            ReportCritical(Tr("Error parsing SVG"), text);
        return nullptr;
    }
    if (read == SvgTree::Result::Malformed) {
        const QString text = Tr("An error occurred while reading:\n%1 - on line %2, column %3")
                                 .arg(document.Error())
                                 .arg(document.ErrorLine())
                                 .arg(document.ErrorColumn());
        if (quiet)
            qDebug().noquote() << Tr("Error parsing SVG") << text;
        else
            ReportCritical(Tr("Error parsing SVG"), text);
        return nullptr;
    }
    tree = &document;
    const auto forget = qScopeGuard([this] {
        tree = nullptr;
        idIndex.clear();
    });

    const Preferences* prefs = theApp.preferences;
    autoDpi = !prefs || prefs->SvgAutoDpi;
    if (autoDpi) DetectProducer(document);

    const SvgElement root = document.documentElement();
    if (root.isNull()) {
        qDebug() << "SVG: the document has no root element";
        ReportLeftOut();
        return nullptr;
    }

    idIndex.clear();
    definingIds.clear();
    IndexIds(root);
    fontSizes.clear();
    PushFontSize(root);

    // Owned here until it is handed out: an allocation that fails takes it
    // with the stack.
    auto owned = std::make_unique<GroupShape>();
    GroupShape* group = owned.get();
    viewportMatrix = Matrix2();
    if (!ReadViewport(root, viewportMatrix, true)) {
        qDebug() << "SVG: the root viewport is unusable";
        return nullptr;
    }
    viewportMatrix.m11 *= pixelSize;
    viewportMatrix.dx *= pixelSize;
    viewportMatrix.m22 *= -pixelSize;
    viewportMatrix.dy *= -pixelSize;
    if (prefs && prefs->mirrorX) {
        viewportMatrix.m11 = -viewportMatrix.m11;
        viewportMatrix.dx = -viewportMatrix.dx;
    }
    if (prefs && prefs->mirrorY) {
        viewportMatrix.m22 = -viewportMatrix.m22;
        viewportMatrix.dy = -viewportMatrix.dy;
    }

    CollectDefs(root, QColor());
    ImportChildren(root, viewportMatrix, group, QColor());

    // A stop the user asked for keeps nothing; the budget's end keeps what
    // was read and the import says so.
    if (budget && budget->Reason() == ImportBudget::Stop::Cancelled) return nullptr;
    ReportLeftOut();
    if (!textHeights.IsEmpty()) {
        if (quiet)
            qDebug().noquote() << Tr("SVG Import") << textHeights.Text();
        else
            ReportWarning(Tr("SVG Import"), textHeights.Text());
    }
    if (group->Children.count == 0) {
        qDebug() << "SVG: nothing to import";
        return nullptr;
    }
    layerMap.AssignLayers();
    group->InvalidateAll();
    return owned.release();
}

void SVGTranslator::ReportLeftOut()
{
    if (!budget) return;
    QStringList text;
    if (tree) {
        const SvgTree::LeftOut& read = tree->ReadingLeftOut();
        if (read.elements > 0)
            text.append(
                Tr("%n element(s) were left out with all they hold: their start tags hold so many "
                   "attributes (%1 on line %2) that reading them would take more work than an import may "
                   "spend.",
                    int(read.elements))
                    .arg(read.mostAttributes)
                    .arg(read.firstLine));
        if (read.references > 0)
            text.append(
                Tr("%n entity reference(s) were left out: reading what they expand to would take more work "
                   "than an import may spend.",
                    int(read.references)));
        if (read.defaults)
            text.append(
                Tr("The attribute defaults the document type declares were left out: giving them to every "
                   "element would take more work than an import may spend."));
    }
    if (usesLeftOut > 0)
        text.append(Tr("%n use(s) of other elements were left out: their copies would hold more than an "
                       "import may keep (%1 MiB of shapes, points and pictures).",
            usesLeftOut)
                        .arg(budget->MemoryLimit() >> 20));
    if (picturesLeftOut > 0) text.append(budget->PicturesLeftOut(picturesLeftOut));
    if (picturesUnloaded > 0)
        text.append(Tr("%n picture(s) were left out: %1", picturesUnloaded).arg(unloadedReason));
    if (text.isEmpty()) return;
    if (quiet)
        qDebug().noquote() << Tr("SVG Import") << text.join(QLatin1Char('\n'));
    else
        ReportWarning(Tr("SVG Import"), text.join(QLatin1Char('\n')));
}

void SVGTranslator::DetectProducer(const SvgTree& document)
{
    for (const QString& text : document.Comments()) {
        if (text.contains(QLatin1String("Silhouette Studio"))) continue;
        if (text.contains(QLatin1String("Adobe Illustrator")))
            pixelSize = PixelSize72;
        else if (text.contains(QLatin1String("Created with Inkscape")))
            pixelSize = PixelSize96;
    }
}

void SVGTranslator::CheckProducerAttributes(const SvgElement& element)
{
    for (const char* name : { "inkscape:version", "xmlns:inkscape", "xmlns:sodipodi" }) {
        if (!element.attribute(QLatin1String(name)).isEmpty()) {
            pixelSize = PixelSize96;
            return;
        }
    }
}

void SVGTranslator::IndexIds(const SvgElement& node)
{
    // In document order without recursion: files may nest far deeper than
    // the walk goes.
    SvgElement e = node.firstChildElement();
    while (!e.isNull()) {
        const QString id = e.attribute(QStringLiteral("id"));
        if (!id.isEmpty() && !idIndex.contains(id)) idIndex.insert(id, e);
        const SvgElement child = e.firstChildElement();
        if (!child.isNull()) {
            e = child;
            continue;
        }
        while (!e.isNull()) {
            const SvgElement next = e.nextSiblingElement();
            if (!next.isNull()) {
                e = next;
                break;
            }
            const SvgNode parent = e.parentNode();
            e = parent == node ? SvgElement() : parent.toElement();
        }
    }
}

bool SVGTranslator::ReadViewport(const SvgElement& element, Matrix2& matrix, bool root)
{
    const QString x = element.attribute(QStringLiteral("x")).trimmed();
    const QString y = element.attribute(QStringLiteral("y")).trimmed();
    const QString width = element.attribute(QStringLiteral("width")).trimmed();
    const QString height = element.attribute(QStringLiteral("height")).trimmed();
    const QString viewBox = element.attribute(QStringLiteral("viewBox")).trimmed();
    if (autoDpi) CheckProducerAttributes(element);

    float w = 0.0f;
    float h = 0.0f;
    SvgLengthUnit wUnit = SvgLengthUnit::None;
    SvgLengthUnit hUnit = SvgLengthUnit::None;
    const bool haveWidth = !width.isEmpty() && SplitLength(width, w, wUnit);
    const bool haveHeight = !height.isEmpty() && SplitLength(height, h, hUnit);
    float ox = 0.0f;
    float oy = 0.0f;
    if (!x.isEmpty()) ParseLength(x, ox, 0);
    if (!y.isEmpty()) ParseLength(y, oy, 1);

    const float wNumber = w;
    const float hNumber = h;
    if (haveWidth && haveHeight) {
        w = ConvertLength(w, wUnit, 0);
        h = ConvertLength(h, hUnit, 1);
        if (!(w > 0.0f) || !(h > 0.0f)) return false;
        viewportWidth = w;
        viewportHeight = h;
    }

    float s = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;
    if (!viewBox.isEmpty()) {
        static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
        const QStringList parts = viewBox.split(separators);
        if (parts.size() >= 4) {
            float v[4] = { 0.0f, 0.0f, -1.0f, -1.0f };
            for (int i = 0; i < 4; ++i) {
                float value = 0.0f;
                SvgLengthUnit unit;
                if (SplitLength(parts[i], value, unit)) v[i] = value;
            }
            const float vx = v[0];
            const float vy = v[1];
            const float vw = v[2];
            const float vh = v[3];
            if (!(vw > 0.0f) || !(vh > 0.0f)) return false;
            if (root && haveWidth && wUnit == SvgLengthUnit::Percent) w = wNumber * 0.01f * vw;
            if (root && haveHeight && hUnit == SvgLengthUnit::Percent) h = hNumber * 0.01f * vh;
            viewportWidth = vw;
            viewportHeight = vh;
            if (!haveWidth || !haveHeight) {
                w = vw;
                h = vh;
            }
            s = w / vw;
            tx = -vx * s;
            ty = -vy * s;
        }
    }
    matrix.m11 = s;
    matrix.m22 = s;
    matrix.dx = tx + ox;
    matrix.dy = ty + oy;
    return true;
}

bool SVGTranslator::SplitLength(const QString& text, float& value, SvgLengthUnit& unit) const
{
    if (text.isEmpty()) {
        value = 0.0f;
        unit = SvgLengthUnit::None;
        return false;
    }
    if (text.startsWith(QLatin1String("NaN"))) return false;
    qsizetype end = text.size();
    while (end > 0) {
        const QChar c = text.at(end - 1);
        if (c.isDigit() || c == QLatin1Char('.')) break;
        --end;
    }
    if (!UnitOfSuffix(QStringView(text).mid(end), unit)) return false;
    value = QStringView(text).left(end).toFloat();
    return true;
}

float SVGTranslator::ConvertLength(float v, SvgLengthUnit unit, int axis) const
{
    const float P = pixelSize;
    const float W = viewportWidth;
    const float H = viewportHeight;
    const float F = fontSizes.isEmpty() ? 16.0f : fontSizes.last();
    const float R = fontSizes.isEmpty() ? 16.0f : fontSizes.first();
    switch (unit) {
    case SvgLengthUnit::None:
    case SvgLengthUnit::Px:
        return v;
    case SvgLengthUnit::Mm:
        return v / P;
    case SvgLengthUnit::Cm:
        return v * 10.0f / P;
    case SvgLengthUnit::In:
        return v * 25.4f / P;
    case SvgLengthUnit::Pt:
        return v * 0.35277778f / P;
    case SvgLengthUnit::Pc:
        return v * 0.35277778f * 12.0f / P;
    case SvgLengthUnit::Q:
        return v * 0.25f / P;
    case SvgLengthUnit::Percent:
        if (axis == 0) return v * 0.01f * W;
        if (axis == 1) return v * 0.01f * H;
        return v * 0.01f * std::sqrt(W * W + H * H) * 0.70710677f;
    case SvgLengthUnit::Vw:
        return v * 0.01f * W;
    case SvgLengthUnit::Vh:
        return v * 0.01f * H;
    case SvgLengthUnit::Vmin:
        return v * 0.01f * std::min(W, H);
    case SvgLengthUnit::Vmax:
        return v * 0.01f * std::max(W, H);
    case SvgLengthUnit::Em:
        return v * F;
    case SvgLengthUnit::Ex:
    case SvgLengthUnit::Ch:
        return v * F * 0.5f;
    case SvgLengthUnit::Cap:
        return v * F * 0.7f;
    case SvgLengthUnit::Rem:
        return v * R;
    }
    return v;
}

bool SVGTranslator::ParseLength(const QString& text, float& value, int axis) const
{
    float v = 0.0f;
    SvgLengthUnit unit;
    if (!SplitLength(text, v, unit)) {
        if (text.isEmpty()) value = 0.0f;
        return false;
    }
    value = ConvertLength(v, unit, axis);
    return true;
}
