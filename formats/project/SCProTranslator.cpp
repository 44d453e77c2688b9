#include "formats/project/SCProTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/XmlReadingGauge.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

constexpr int NoControlsBit = 0x4000;

// Paths read between two asks of the progress.
constexpr int ProgressPaths = 1024;
constexpr int32_t ProgressSteps = 1000;

float ToFloat(QStringView text)
{
    bool ok = false;
    const float v = text.toFloat(&ok);
    return ok && std::isfinite(v) ? v : 0.0f;
}

// "x;y"; anything that does not split into exactly two parts is (0, 0).
Point2 ReadPair(const QXmlStreamAttributes& attributes, const QString& name)
{
    const QStringView text = attributes.value(name);
    const QList<QStringView> parts = text.split(QLatin1Char(';'));
    if (parts.size() != 2) return Point2(0.0f, 0.0f);
    return Point2(ToFloat(parts[0]), ToFloat(parts[1]));
}

} // namespace

Shape* SCProTranslator::Import(const char* data, size_t size)
{
    // Every path holds its shape and nodes in the import's budget as it is
    // read; past it the reading stops and keeps what it read.
    ImportBudgetScope scope(*this, data ? qint64(size) : 0);
    budget = &scope.Budget();
    const auto forget = qScopeGuard([this] {
        budget = nullptr;
        delete result;
        result = nullptr;
    });
    return scope.Run([&] { return ImportDrawing(data, size); });
}

Shape* SCProTranslator::ImportDrawing(const char* data, size_t size)
{
    version = 0.0f;
    scaleX = 1.0f;
    scaleY = 1.0f;
    cancelled = false;
    pathsRead = 0;
    totalBytes = data ? qint64(size) : 0;
    result = new GroupShape;
    QByteArray bytes = QByteArray::fromRawData(data, qsizetype(totalBytes));
    // The XML reader's own work on the markup is not bounded from outside
    // once it has a tag: a file that would take more is not read.
    if (const QString refusal = XmlReadingGauge::Refusal(bytes, budget); !refusal.isEmpty()) {
        ReportCritical(GetDescription(),
            refusal + QLatin1Char('\n')
                + QCoreApplication::translate("SCProTranslator", "Nothing was imported."));
        return nullptr;
    }
    QBuffer device(&bytes);
    if (device.open(QIODevice::ReadOnly)) ReadDocument(&device);
    GroupShape* group = result;
    result = nullptr;
    if (cancelled || budget->Reason() == ImportBudget::Stop::Cancelled) {
        delete group;
        return nullptr;
    }
    // Nothing drawn (not such a drawing, or cut short before its first
    // path): null, so the user hears that nothing was imported.
    if (!group->Children.head) {
        delete group;
        return nullptr;
    }
    const Preferences* prefs = theApp.preferences;
    const QPointF scale = prefs ? prefs->MirrorPoint(QPointF(scaleX, scaleY)) : QPointF(scaleX, scaleY);
    Matrix2 m = group->Transform;
    m.Scale(float(scale.x()), float(scale.y()));
    group->SetTransform(m);
    group->InvalidateAll();
    return group;
}

bool SCProTranslator::ReadDocument(QIODevice* device)
{
    QXmlStreamReader xml(device);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("SignCut")) return false;
    version = ToFloat(xml.attributes().value(QLatin1String("Version")));
    while (!cancelled && !budget->Stopped() && xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Image"))
            ReadImage(xml);
        else
            xml.skipCurrentElement();
    }
    return true;
}

void SCProTranslator::ReadImage(QXmlStreamReader& xml)
{
    while (!cancelled && !budget->Stopped() && xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Scale")) {
            const QXmlStreamAttributes a = xml.attributes();
            const QStringView x = a.value(QLatin1String("x"));
            const QStringView y = a.value(QLatin1String("y"));
            if (!x.isEmpty()) scaleX = ToFloat(x);
            if (!y.isEmpty()) scaleY = ToFloat(y);
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("Paths")) {
            while (!cancelled && !budget->Stopped() && xml.readNextStartElement()) {
                budget->SetPosition(xml.characterOffset(), totalBytes);
                if (xml.name() == QLatin1String("Path"))
                    ReadPath(xml);
                else
                    xml.skipCurrentElement();
                if (++pathsRead % ProgressPaths == 0 && totalBytes > 0
                    && !ReportProgress(
                        int32_t(double(xml.characterOffset()) / double(totalBytes) * ProgressSteps),
                        ProgressSteps))
                    cancelled = true;
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

bool SCProTranslator::ReadPath(QXmlStreamReader& xml)
{
    // The nodes of the path the budget holds.
    qint64 held = 0;
    auto* path = new PathShape;
    result->AddChild(path, true);
    path->SetLayer(theApp.GetCutSetting(0));
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("Nodes")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("Node"))
                ReadNode(xml, path);
            else
                xml.skipCurrentElement();
            // A path of many nodes is held as it grows.
            if (const qint64 more = path->Verts.list.size() - held; more >= 4096) {
                held += more;
                if (!budget->Hold(more * ImportBudget::PointBytes) || !budget->Spend(more)) break;
            }
        }
        if (budget->Stopped()) break;
    }
    QList<Vert>& verts = path->Verts.list;
    QList<Prim>& prims = path->Prims.list;
    const qint64 more = std::max<qint64>(verts.size() - held, 0);
    if (budget->Stopped() || prims.isEmpty()
        || !budget->Hold(ImportBudget::ShapeOverhead + more * ImportBudget::PointBytes)
        || !budget->Spend(1 + more)) {
        result->RemoveChild(path, false); // the group is invalidated once, at the end
        delete path;
        return true;
    }
    if (verts.size() > 1 && verts.first().pos == verts.last().pos) {
        verts.first().c1 = verts.last().c1;
        prims.last().p1 = 0;
        verts.removeLast();
    }
    path->InvalidateAll();
    return true;
}

bool SCProTranslator::ReadNode(QXmlStreamReader& xml, PathShape* path)
{
    const QXmlStreamAttributes a = xml.attributes();
    bool ok = false;
    int status = a.value(QLatin1String("status")).toInt(&ok);
    if (!ok) status = 0;
    const Point2 point = ReadPair(a, QStringLiteral("point"));
    const Point2 bez1 = ReadPair(a, QStringLiteral("bez1"));
    const Point2 bez2 = ReadPair(a, QStringLiteral("bez2"));
    QList<Vert>& verts = path->Verts.list;
    const int n = int(verts.size());
    const Point2 origin(0.0f, 0.0f);
    if (status & NoControlsBit) {
        verts.append(Vert(point, origin, origin));
    } else {
        if (n > 0) verts[n - 1].c0 = bez1;
        verts.append(Vert(point, origin, bez2));
    }
    if (n > 0) {
        const bool line = verts[n - 1].c0 == verts[n - 1].pos && verts[n].c1 == verts[n].pos;
        path->AddPrim(line ? Prim::Line : Prim::Bezier, n - 1, n);
    }
    xml.skipCurrentElement();
    return true;
}
