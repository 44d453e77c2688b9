#include "FormatsTestSupport.h"

#include "formats/registry/TranslatorRegistry.h"
#include "net/bundles/ZipWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cmath>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

LogCapture* activeCapture = nullptr;
QtMessageHandler previousHandler = nullptr;

void CaptureHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (activeCapture) activeCapture->lines.append(message);
}

void CollectLeaves(Shape* s, QList<Shape*>& out)
{
    if (s->GetType() != ShapeType::Group) {
        out.append(s);
        return;
    }
    for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
        CollectLeaves(static_cast<Shape*>(n), out);
}

void AddCubicExtrema(
    const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, Rect2& r, bool& have)
{
    auto add = [&](const Point2& p) {
        if (!have) {
            r = Rect2::FromPoint(p);
            have = true;
        } else {
            r.AddPoint(p);
        }
    };
    add(p0);
    add(p3);
    auto at = [&](double t) {
        const double u = 1.0 - t;
        return Point2(
            float(u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x),
            float(u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y));
    };
    for (int axis = 0; axis < 2; ++axis) {
        const double a0 = axis ? p0.y : p0.x;
        const double a1 = axis ? p1.y : p1.x;
        const double a2 = axis ? p2.y : p2.x;
        const double a3 = axis ? p3.y : p3.x;
        // Derivative / 3: a t^2 + b t + c.
        const double a = -a0 + 3 * a1 - 3 * a2 + a3;
        const double b = 2 * (a0 - 2 * a1 + a2);
        const double c = a1 - a0;
        if (std::fabs(a) < 1e-12) {
            if (std::fabs(b) > 1e-12) {
                const double t = -c / b;
                if (t > 0 && t < 1) add(at(t));
            }
            continue;
        }
        const double d = b * b - 4 * a * c;
        if (d < 0) continue;
        for (double sign : { -1.0, 1.0 }) {
            const double t = (-b + sign * std::sqrt(d)) / (2 * a);
            if (t > 0 && t < 1) add(at(t));
        }
    }
}

void AddShapeBounds(Shape* shape, Rect2& r, bool& have)
{
    PathShape* path = shape->GetPath();
    if (!path) return;
    const Matrix2 w = shape->GetWorldTransform();
    const QList<Vert>& v = path->verts();
    for (const Prim& p : path->prims()) {
        const Point2 a = w.Map(v[p.p0].pos);
        const Point2 b = w.Map(v[p.p1].pos);
        if (p.type == Prim::Bezier)
            AddCubicExtrema(a, w.Map(v[p.p0].c0), w.Map(v[p.p1].c1), b, r, have);
        else
            AddCubicExtrema(a, a, b, b, r, have);
    }
}

} // namespace

LogCapture::LogCapture()
{
    activeCapture = this;
    previousHandler = qInstallMessageHandler(CaptureHandler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
    activeCapture = nullptr;
}

bool LogCapture::Contains(const QString& text) const
{
    for (const QString& l : lines)
        if (l.contains(text)) return true;
    return false;
}

QList<Shape*> ImportResult::Leaves() const
{
    QList<Shape*> out;
    if (shape) CollectLeaves(shape.get(), out);
    return out;
}

QList<PathShape*> ImportResult::Paths() const
{
    QList<PathShape*> out;
    for (Shape* s : Leaves())
        if (s->GetType() == ShapeType::Path) out.append(static_cast<PathShape*>(s));
    return out;
}

ImportResult ImportWith(Translator& translator, const QByteArray& text)
{
    RecordingReporter reporter;
    translator.setReporter(&reporter);
    ImportResult result;
    result.shape.reset(translator.Import(text.constData(), size_t(text.size())));
    result.messages = reporter.messages;
    translator.setReporter(nullptr);
    return result;
}

ImportResult ImportAs(const QString& extension, const QByteArray& text)
{
    std::unique_ptr<Translator> translator(CreateTranslator(extension, 1));
    if (!translator) return ImportResult();
    return ImportWith(*translator, text);
}

SvgResult ImportSvg(const QByteArray& text, SVGTranslator* translator)
{
    SVGTranslator own;
    return ImportWith(translator ? *translator : own, text);
}

QByteArray SvgDocument(const QString& content, const QString& rootAttributes)
{
    const QString attributes = rootAttributes.isEmpty()
        ? QStringLiteral("width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"")
        : rootAttributes;
    return QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" %1>%2</svg>")
        .arg(attributes, content)
        .toUtf8();
}

Rect2 ExactBounds(Shape* shape)
{
    return ExactBounds(QList<Shape*> { shape });
}

Rect2 ExactBounds(const QList<Shape*>& shapes)
{
    Rect2 r {};
    bool have = false;
    for (Shape* s : shapes) {
        QList<Shape*> leaves;
        CollectLeaves(s, leaves);
        for (Shape* leaf : leaves)
            AddShapeBounds(leaf, r, have);
    }
    return r;
}

QList<Point2> PrimitivePoints(PathShape* path)
{
    QList<Point2> out;
    const Matrix2 w = path->GetWorldTransform();
    const QList<Prim>& prims = path->prims();
    const QList<Vert>& verts = path->verts();
    for (qsizetype i = 0; i < prims.size(); ++i) {
        if (i == 0) out.append(w.Map(verts[prims[i].p0].pos));
        out.append(w.Map(verts[prims[i].p1].pos));
    }
    return out;
}

qint64 HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#endif
}

QByteArray ThreeMfPackage(const QByteArray& model, const QByteArray& otherPart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.3mf"));
    {
        ZipWriter zip(path);
        if (!zip.AddData(QStringLiteral("3D/3dmodel.model"), model)) return QByteArray();
        if (!otherPart.isEmpty() && !zip.AddData(QStringLiteral("3D/other.model"), otherPart))
            return QByteArray();
        if (!zip.close()) return QByteArray();
    }
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
