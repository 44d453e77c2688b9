// The shapes document: the clipboard's and the art library's list of shapes,
// and the two readers that take shapes out of shapes and project documents.

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlPullReader.h"
#include "project/XmlValues.h"
#include "shapes/Shape.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QLoggingCategory>
#include <QXmlStreamWriter>

const QString Project::ShapeListMimeType = QStringLiteral("Kestrix/shapeList");

namespace {

QString trueFalse(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

bool acceptedRoot(XmlView name)
{
    return name == u"QuenmarkShapes" || name == u"QuenmarkProject" || name == u"KestrixShapes"
        || name == u"KestrixProject";
}

// Moves the reader to the first start element; false when there is none or
// it is not a root either reader accepts.
bool findRoot(XmlPullReader& r)
{
    while (!r.atEnd()) {
        if (r.readNext() == XmlPullReader::StartElement) return acceptedRoot(r.name());
    }
    return false;
}

void takeFormatVersion(const XmlAttributes& root, qint32& formatVersion)
{
    const XmlView v = root.value(QLatin1String("FormatVersion"));
    if (v.isEmpty()) return;
    bool ok = false;
    const int n = v.toInt(&ok);
    formatVersion = ok ? n : 0;
}

bool isPageGroup(const XmlAttributes& a)
{
    return a.value(QLatin1String("Type")) == u"Group" && a.value(QLatin1String("SubType")) == u"Page";
}

// A shape reader nested in the element may have reported the same error.
void reportError(XmlPullReader& r)
{
    if (!r.hasError()) return;
    const QString warning = QStringLiteral("%0 (line %1?)").arg(r.errorString()).arg(r.lineNumber());
    if (ProjectLoadWarnings.isEmpty() || ProjectLoadWarnings.last() != warning)
        ProjectLoadWarnings.append(warning);
}

} // namespace

void Project::WriteShapeList(QIODevice* device, const QList<Shape*>& shapes)
{
    // The tables are prepared as for a save; only the listed shapes share
    // their geometry.
    ShareShapesGeometry(shapes);
    AssignGeometryIds(primitiveTable);
    AssignGeometryIds(vertexTable);
    ClearPairTables();
    AssignShapeIds();
    bitmapTable.NumberForSave();
    writtenDepthBases.clear();
    AssignArrayIds();

    QXmlStreamWriter w(device);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(4);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("QuenmarkShapes"));
    const Preferences* prefs = theApp.preferences;
    w.writeAttribute(QStringLiteral("FormatVersion"), QString::number(formatVersion));
    w.writeAttribute(QStringLiteral("MirrorX"), trueFalse(prefs && prefs->mirrorX));
    w.writeAttribute(QStringLiteral("MirrorY"), trueFalse(prefs && prefs->mirrorY));
    BeginShapeWrite();
    for (Shape* s : shapes)
        WriteShape(s, w, QStringLiteral("Shape"), formatVersion, true);
    ClearShapeReferences();
    ClearPairTables();
    w.writeEndElement();
    w.writeEndDocument();
}

bool Project::ReadShapeList(QIODevice* device, bool countReferences)
{
    const ReadScope scope(this);
    QElapsedTimer timer;
    timer.start();
    XmlPullReader r(device);
    shapeOfId.clear();
    if (!findRoot(r)) return false;
    const XmlAttributes root = r.attributes();
    takeFormatVersion(root, formatVersion);
    for (const char* name : { "MirrorX", "MirrorY" }) {
        const XmlView v = root.value(QLatin1String(name));
        if (v.isEmpty()) continue;
        mirrorGiven = true;
        (name[6] == 'X' ? mirrorX : mirrorY) = v.compare(u"True", Qt::CaseInsensitive) == 0;
    }
    ClearLoadTables();
    BeginImageRead();

    while (r.readNextStartElement()) {
        reportError(r);
        if (r.name() == u"Shape") {
            // A later page of a project document comes in as a group.
            if (Shape* s = ReadShape(r, nullptr)) AddShape(s, countReferences);
        } else {
            r.skipCurrentElement();
        }
        if (r.hasError()) break;
    }
    reportError(r);

    ResolveReferences();
    // Every link is made before the texts are laid out: a text waits for the
    // shape it follows, and one left out lets go of that shape.
    if (ProjectPage* page = CurrentPage()) ResolvePairLinks(page->shapes);
    LayOutReadTexts(r.document().size());
    EndImageRead();
    ReportDroppedGeometry();
    ClearPairTables();
    ResolveArrays();
    qDebug().noquote() << "ReadShapes:" << timer.elapsed() << "ms";
    return true;
}

bool Project::ReadShapeGroups(QIODevice* device)
{
    const ReadScope scope(this);
    XmlPullReader r(device);
    shapeOfId.clear();
    if (!findRoot(r)) return false;
    const XmlAttributes root = r.attributes();
    takeFormatVersion(root, formatVersion);
    const QString page0Name = root.value(QLatin1String("Page0Name")).toString();
    ClearLoadTables();
    BeginImageRead();

    if (pages.isEmpty()) AddPage();
    currentPage = 0;
    if (!page0Name.isEmpty()) pages.first()->name = page0Name;

    const auto readInto = [this](XmlPullReader& reader) {
        if (Shape* s = ReadShape(reader, nullptr)) AddShape(s, false);
    };
    while (r.readNextStartElement()) {
        reportError(r);
        if (r.name() == u"Shape" && isPageGroup(r.attributes())) {
            // The page takes the defaults; its stock setup stays behind.
            const QString name = r.attributes().value(QLatin1String("Name")).toString();
            currentPage = int(pages.size());
            AddPage()->name = name;
            while (r.readNextStartElement()) {
                reportError(r);
                if (r.name() == u"Shape") {
                    readInto(r);
                } else if (r.name() == u"Children") {
                    while (r.readNextStartElement()) {
                        reportError(r);
                        if (r.name() == u"Shape")
                            readInto(r);
                        else
                            r.skipCurrentElement();
                    }
                } else {
                    r.skipCurrentElement();
                }
            }
            currentPage = 0;
        } else if (r.name() == u"Shape") {
            readInto(r);
        } else {
            r.skipCurrentElement();
        }
        if (r.hasError()) break;
    }
    reportError(r);
    currentPage = 0;

    ResolveReferences();
    for (ProjectPage* page : std::as_const(pages))
        ResolvePairLinks(page->shapes);
    LayOutReadTexts(r.document().size());
    EndImageRead();
    ReportDroppedGeometry();
    ResolveArrays();
    ClearPairTables();
    return true;
}
