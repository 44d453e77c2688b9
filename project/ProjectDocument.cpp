#include "app/Preferences.h"
#include "app/SafeFileWriter.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "core/VariableTextSettings.h"
#include "project/LayerXml.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/RotaryConfigs.h"
#include "project/XmlPullReader.h"
#include "project/XmlValues.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QLoggingCategory>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

QString f8(float v)
{
    return FormatXmlFloat(v, 8);
}

QString trueFalse(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

bool writable(Shape* s)
{
    // A dialog's live preview is no part of the document.
    if (s->IsPreview()) return false;
    if (s->GetType() == ShapeType::Path) return !static_cast<PathShape*>(s)->prims().isEmpty();
    if (s->GetType() == ShapeType::VirtualArray) return !static_cast<ArrayShape*>(s)->Sources.isEmpty();
    return true;
}

// Writes the own setup of a page with the given attribute prefix.
void writePageSetup(QXmlStreamWriter& w, const ProjectPage& p, const QString& prefix)
{
    if (!p.hasOwnSetup) return;
    w.writeAttribute(prefix + "W", f8(p.width));
    w.writeAttribute(prefix + "H", f8(p.height));
    w.writeAttribute(prefix + "T", f8(p.thickness));
    w.writeAttribute(prefix + "Origin", QString::number(p.origin));
    w.writeAttribute(prefix + "ZZero", QString::number(p.zZero));
    w.writeAttribute(prefix + "Units", QString::number(p.units));
    if (!p.device.isEmpty()) w.writeAttribute(prefix + "Device", p.device);
    w.writeAttribute(prefix + "SafeZ", f8(p.safeZ));
    w.writeAttribute(prefix + "RetractZ", f8(p.retractZ));
    w.writeAttribute(prefix + "PocketLift", f8(p.pocketLift));
    w.writeAttribute(prefix + "UseRetract", p.useRetract ? QStringLiteral("1") : QStringLiteral("0"));
}

float attrFloat(const QXmlStreamAttributes& a, const QString& name)
{
    bool ok = false;
    const float v = a.value(name).toFloat(&ok);
    return ok ? v : 0.0f;
}

int attrInt(const QXmlStreamAttributes& a, const QString& name)
{
    bool ok = false;
    const int v = a.value(name).toInt(&ok, 10);
    return ok ? v : 0;
}

void readPageSetup(const QXmlStreamAttributes& a, const QString& prefix, ProjectPage& p, int defaultUnits)
{
    if (a.value(prefix + "W").isEmpty() || a.value(prefix + "H").isEmpty()) return;
    p.hasOwnSetup = true;
    p.width = attrFloat(a, prefix + "W");
    p.height = attrFloat(a, prefix + "H");
    p.thickness = attrFloat(a, prefix + "T");
    p.origin = attrInt(a, prefix + "Origin");
    p.zZero = attrInt(a, prefix + "ZZero");
    p.units = a.hasAttribute(prefix + "Units") ? attrInt(a, prefix + "Units") : defaultUnits;
    p.device = a.value(prefix + "Device").toString();
    p.safeZ = attrFloat(a, prefix + "SafeZ");
    p.retractZ = attrFloat(a, prefix + "RetractZ");
    p.pocketLift = attrFloat(a, prefix + "PocketLift");
    p.useRetract = attrInt(a, prefix + "UseRetract") != 0;
}

// A shape reader nested in the element may have reported the same error
// already; the document reports it once.
void reportError(XmlPullReader& r)
{
    if (!r.hasError()) return;
    const QString warning = QStringLiteral("%0 (line %1?)").arg(r.errorString()).arg(r.lineNumber());
    if (ProjectLoadWarnings.isEmpty() || ProjectLoadWarnings.last() != warning)
        ProjectLoadWarnings.append(warning);
}

} // namespace

void Project::ClearLoadTables()
{
    droppedOnRead = DroppedGeometry();
    textsLeftOut.clear();
    shapeOfCutIndex.clear();
    ClearShapeReferences();
    primitivesById.clear();
    verticesById.clear();
    textPathsToMirror.clear();
    bitmapTable.Clear();
    loadedDepthBases.clear();
    ClearArrayTables();
    ClearPairTables();
}

void Project::BeginImageRead()
{
    // Images are shared through the table while a document is read, so that
    // bitmaps naming an image by its number find it.
    imagesForced = !KeepImagesPreference();
    bitmapTable.keepImages = true;
    picturesRead.clear();
    picturesBudget = PictureBudget();
}

void Project::ReportDroppedGeometry()
{
    if (!droppedOnRead.IsEmpty()) ProjectLoadWarnings.append(droppedOnRead.Message());
}

void Project::EndImageRead()
{
    // The models give their uses back before the table may be emptied.
    picturesRead.clear();
    picturesBudget = PictureBudget();
    bitmapTable.keepImages = false;
    if (imagesForced) bitmapTable.Clear();
    imagesForced = false;
    loadedDepthBases.clear();
}

bool Project::Save(QIODevice* device, int version, const QString& device_)
{
    PrepareGeometryForWrite();
    ClearPairTables();
    AssignShapeIds();
    bitmapTable.NumberForSave();
    writtenDepthBases.clear();
    AssignArrayIds();
    formatVersion = version;
    deviceName = device_;
    return Write(device);
}

bool Project::Save(const QString& path, int version, const QString& device_, QString* error)
{
    return SafeFileWriter::write(
        path, [&](QIODevice& file) { return Save(&file, version, device_); }, error);
}

bool Project::Write(QIODevice* device)
{
    QXmlStreamWriter w(device);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(4);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("QuenmarkProject"));
    w.writeAttribute(QStringLiteral("AppVersion"), appVersion);
    w.writeAttribute(QStringLiteral("DeviceName"), deviceName);
    // A reader takes an absent base device from "DeviceName": writing that
    // value here already lets the next save write the same bytes as this one.
    const QString& baseDevice = baseSetup.device.isEmpty() ? deviceName : baseSetup.device;
    if (!baseDevice.isEmpty()) w.writeAttribute(QStringLiteral("WpBaseDevice"), baseDevice);
    w.writeAttribute(QStringLiteral("FormatVersion"), QString::number(formatVersion));
    w.writeAttribute(QStringLiteral("MaterialHeight"), f8(materialHeight));
    // The file states the flags it is drawn under: the preferences' ones.
    const Preferences* prefs = theApp.preferences;
    w.writeAttribute(QStringLiteral("MirrorX"), trueFalse(prefs ? prefs->mirrorX : mirrorX));
    w.writeAttribute(QStringLiteral("MirrorY"), trueFalse(prefs ? prefs->mirrorY : mirrorY));
    w.writeAttribute(QStringLiteral("AskForSendName"), trueFalse(askForSendName));
    w.writeAttribute(QStringLiteral("CurrentPage"), QString::number(currentPage));
    if (!pages.isEmpty()) {
        if (!pages.first()->name.isEmpty())
            w.writeAttribute(QStringLiteral("Page0Name"), pages.first()->name);
        writePageSetup(w, *pages.first(), QStringLiteral("Page0Wp"));
    }
    if (!thumbnailPng.isEmpty()) {
        w.writeStartElement(QStringLiteral("Thumbnail"));
        w.writeAttribute(QStringLiteral("Source"), QString::fromLatin1(thumbnailPng.toBase64()));
        w.writeEndElement();
    }
    if (writeSettingsElements) writeSettingsElements(w);
    w.writeStartElement(QStringLiteral("VariableText"));
    GlobalVariableText.Write(w);
    w.writeEndElement();
    uiPrefs.Write(w, saveSelectionPrefs, saveJobOriginPrefs);
    feederPrefs.Write(w);
    if (w.hasError()) return false;
    WriteLayers(w);

    BeginShapeWrite();
    const int keepCurrent = currentPage;
    for (int i = 0; i < pages.size(); ++i) {
        ProjectPage* page = pages.at(i);
        currentPage = i;
        if (i > 0) {
            w.writeStartElement(QStringLiteral("Shape"));
            w.writeAttribute(QStringLiteral("Type"), QStringLiteral("Group"));
            w.writeAttribute(QStringLiteral("SubType"), QStringLiteral("Page"));
            if (!page->name.isEmpty()) w.writeAttribute(QStringLiteral("Name"), page->name);
            writePageSetup(w, *page, QStringLiteral("Wp"));
            w.writeTextElement(QStringLiteral("XForm"), QStringLiteral("1 0 0 1 0 0"));
            w.writeStartElement(QStringLiteral("Children"));
        }
        for (MinNode* n = page->shapes.head; n && !w.hasError(); n = n->next) {
            auto* s = static_cast<Shape*>(n);
            if (writable(s)) WriteShape(s, w, QStringLiteral("Shape"), formatVersion, true);
        }
        if (i > 0) {
            w.writeEndElement();
            w.writeEndElement();
        }
        if (w.hasError()) break;
    }
    currentPage = keepCurrent;
    if (w.hasError()) return false;
    ClearShapeReferences();
    ClearPairTables();

    if (writeOperationElements) writeOperationElements(w);
    if (w.hasError()) return false;
    w.writeStartElement(QStringLiteral("Notes"));
    w.writeAttribute(QStringLiteral("ShowOnLoad"), QString::number(showNotesOnLoad));
    w.writeAttribute(QStringLiteral("Notes"), notes);
    w.writeEndElement();
    w.writeEndDocument();
    return !w.hasError();
}

namespace {

enum class DocumentCheck
{
    Whole,
    Damaged,
    NotAProject,
};

// The whole document is checked before any of it is taken: a damaged file
// (cut short, tags that do not match, a bad reference) is refused and leaves
// the project as it was, rather than loading its first part as if it were
// all, for a save to overwrite the rest. Leaves the reader at the root's
// start, or at the end of a document without one.
DocumentCheck CheckWholeDocument(XmlPullReader& r, QString& error)
{
    while (!r.atEnd())
        r.readNext();
    if (r.hasError()) {
        error = QCoreApplication::translate("Project", "The project file is damaged at %1")
                    .arg(r.errorWithPosition());
        return DocumentCheck::Damaged;
    }
    r.rewind();
    while (!r.atEnd()) {
        if (r.readNext() != XmlPullReader::StartElement) continue;
        if (r.name() == QLatin1String("QuenmarkProject")) return DocumentCheck::Whole;
        if (r.name() == QLatin1String("QuenmarkShapes") || r.name() == QLatin1String("KestrixShapes"))
            error = QCoreApplication::translate(
                "Project", "The file is a shape list, not a project: import it into a project instead");
        return DocumentCheck::NotAProject;
    }
    return DocumentCheck::Whole;
}

} // namespace

bool Project::Load(QIODevice* device)
{
    loadError.clear();
    XmlPullReader r(device);
    switch (CheckWholeDocument(r, loadError)) {
    case DocumentCheck::Damaged:
        ProjectLoadWarnings.append(loadError);
        return false;
    case DocumentCheck::NotAProject:
        return false;
    case DocumentCheck::Whole:
        break;
    }
    return r.atEnd() || Read(r);
}

bool Project::CheckDocument(QIODevice* device, QString* error)
{
    XmlPullReader r(device);
    QString reason;
    const bool whole = CheckWholeDocument(r, reason) == DocumentCheck::Whole;
    if (error) *error = reason;
    return whole;
}

bool Project::Read(XmlPullReader& r)
{
    const ReadScope scope(this);
    QElapsedTimer timer;
    timer.start();
    if (beginRead) beginRead();
    ClearLoadTables();
    BeginImageRead();
    for (Layer* layer : std::as_const(theApp.layers)) {
        if (!layer) continue;
        layer->hide = 0;
        layer->fade = 0;
        layer->name.clear();
    }
    bool saveRotary = false;
    if (const UserDeviceDef* device = theApp.currentDevice)
        ReadJsonBool(device->Settings, QLatin1StringView("SaveRotaryConfig"), saveRotary);

    const QXmlStreamAttributes root = r.qtAttributes();
    appVersion = root.value(QLatin1String("AppVersion")).toString();
    if (appVersion.isEmpty()) appVersion = QStringLiteral("0.8.06");
    deviceName = root.value(QLatin1String("DeviceName")).toString();
    if (!root.value(QLatin1String("FormatVersion")).isEmpty())
        formatVersion = attrInt(root, QStringLiteral("FormatVersion"));
    materialHeight = 0.0f;
    if (!root.value(QLatin1String("MaterialHeight")).isEmpty()) {
        bool ok = false;
        materialHeight = root.value(QLatin1String("MaterialHeight")).toFloat(&ok);
        if (!ok) {
            materialHeight = 0.0f;
            ProjectLoadWarnings.append(QStringLiteral("Project MaterialHeight ")
                + QCoreApplication::translate("Project", "is non-numeric"));
        }
    }
    for (const char* name : { "MirrorX", "MirrorY" }) {
        const QStringView v = root.value(QLatin1String(name));
        if (v.isEmpty()) continue;
        mirrorGiven = true;
        (name[6] == 'X' ? mirrorX : mirrorY) = v.compare(u"True", Qt::CaseInsensitive) == 0;
    }
    const QStringView ask = root.value(QLatin1String("AskForSendName"));
    if (!ask.isEmpty()) askForSendName = ask.compare(u"True", Qt::CaseInsensitive) == 0;
    currentPage = 0;

    while (r.readNextStartElement()) {
        const XmlView name = r.name();
        const XmlAttributes& a = r.attributes();
        if (name == u"Shape" && a.value(QLatin1String("Type")) == u"Group"
            && a.value(QLatin1String("SubType")) == u"Page") {
            const int index = int(pages.size());
            ProjectPage* page = AddPage();
            page->name = a.value(QLatin1String("Name")).toString();
            readPageSetup(r.qtAttributes(), QStringLiteral("Wp"), *page, baseSetup.units);
            currentPage = index;
            while (r.readNextStartElement()) {
                if (r.name() == u"Shape") {
                    if (Shape* s = ReadShape(r, nullptr)) AddShape(s, true);
                } else if (r.name() == u"Children") {
                    while (r.readNextStartElement()) {
                        if (r.name() == u"Shape") {
                            if (Shape* s = ReadShape(r, nullptr)) AddShape(s, true);
                        } else {
                            r.skipCurrentElement();
                        }
                    }
                } else {
                    r.skipCurrentElement();
                }
            }
            currentPage = 0;
        } else if (name == u"Shape") {
            if (Shape* s = ReadShape(r, nullptr)) AddShape(s, true);
        } else if (name == u"UIPrefs") {
            int given = 0;
            r.readWithQtReader([&](QXmlStreamReader& q) {
                given = uiPrefs.Read(q);
                return true;
            });
            if (Preferences* prefs = theApp.preferences) {
                if (given & 1) prefs->SetCutOrigin(uiPrefs.cutOrigin);
                if (given & 2) prefs->SetAlignH(uiPrefs.alignH);
                if (given & 4) prefs->SetAlignV(uiPrefs.alignV);
            }
        } else if (name == u"VariableText") {
            bool read = false;
            r.readWithQtReader(
                [&](QXmlStreamReader& q) { return read = GlobalVariableText.Read(q, fileName); });
            if (!read)
                ProjectLoadWarnings.append(
                    QStringLiteral("Could not load CSV file %1: %2")
                        .arg(GlobalVariableText.fileName, GlobalVariableText.csvError));
        } else if (name == u"AutoFeedPrefs") {
            r.readWithQtReader([&](QXmlStreamReader& q) {
                feederPrefs.Read(q);
                return true;
            });
        } else if (name == u"Layer") {
            r.readWithQtReader([](QXmlStreamReader& q) {
                ReadLayerElement(q);
                return true;
            });
        } else if (name == u"GantryRotaryConfig") {
            GantryRotaryConfig rotary;
            r.readWithQtReader([&](QXmlStreamReader& q) {
                ReadGantryRotaryConfig(q, rotary);
                return true;
            });
            if (saveRotary) ApplyGantryRotary(rotary);
        } else if (name == u"CylinderCorrection") {
            CylinderCorrection unused;
            r.readWithQtReader([&](QXmlStreamReader& q) {
                ReadCylinderCorrection(q, unused);
                return true;
            });
        } else if (name == u"GalvoRotaryConfig") {
            GalvoRotaryConfig unused;
            r.readWithQtReader([&](QXmlStreamReader& q) {
                ReadGalvoRotaryConfig(q, unused);
                return true;
            });
        } else if (name == u"Notes") {
            showNotesOnLoad = attrInt(r.qtAttributes(), QStringLiteral("ShowOnLoad"));
            notes = a.value(QLatin1String("Notes")).toString();
            r.skipCurrentElement();
        } else if (readOtherElement) {
            // The operations and settings of the higher layers are read by
            // their own code, written for Qt's reader.
            r.readWithQtReader(readOtherElement);
        } else {
            r.skipCurrentElement();
        }
        if (r.hasError()) break;
    }
    reportError(r);
    ResolveReferences();
    // Every link is made before the texts are laid out: a text waits for the
    // shape it follows, and one left out lets go of that shape.
    for (ProjectPage* page : std::as_const(pages))
        ResolvePairLinks(page->shapes);
    LayOutReadTexts(r.document().size());
    EndImageRead();
    ReportDroppedGeometry();
    // The operations that follow the shapes in the file take them here; each
    // assignment counts its shape as much as the page already does.
    if (finishRead) finishRead();
    MirrorTextPaths();
    ClearPairTables();
    ResolveArrays();
    if (!VersionAtLeast(appVersion, QStringLiteral("0.9.17"))) UpgradeTabs();

    const QStringView cur = root.value(QLatin1String("CurrentPage"));
    bool ok = false;
    currentPage = cur.isEmpty() ? 0 : cur.toInt(&ok, 10);
    if (!ok) currentPage = 0;
    if (pages.isEmpty()) pages.append(new ProjectPage);
    currentPage = std::clamp(currentPage, 0, int(pages.size()) - 1);
    const QStringView page0 = root.value(QLatin1String("Page0Name"));
    if (!page0.isEmpty()) pages.first()->name = page0.toString();
    readPageSetup(root, QStringLiteral("Page0Wp"), *pages.first(), baseSetup.units);
    const QStringView base = root.value(QLatin1String("WpBaseDevice"));
    baseSetup.device = base.isEmpty() ? deviceName : base.toString();
    SyncPageSetupsWithBase();
    LoadPageSetup();
    qDebug().noquote() << "ReadProject:" << timer.elapsed() << "ms";
    return true;
}

void Project::WriteLayers(QXmlStreamWriter& w) const
{
    const ProjectPage* page = CurrentPage();
    const bool emptyPage = !page || !page->shapes.head;
    for (const Layer* layer : std::as_const(theApp.layers)) {
        if (!layer || layer->index < 0 || layer->index > 31) continue;
        if (writeAllLayers || emptyPage || layer->useCount > 0) WriteLayerElement(w, *layer);
    }
}

void Project::ApplyGantryRotary(const GantryRotaryConfig& rotary)
{
    UserDeviceDef* device = theApp.currentDevice;
    if (!device || !theApp.protocol) return;
    WriteJsonBool(device->Settings, QLatin1StringView("mirrorRotaryOutput"), rotary.mirrorOutput);
    WriteJsonBool(device->Settings, QLatin1StringView("rotaryIsChuck"), rotary.isChuck);
    WriteJsonFloat(device->Settings, QLatin1StringView("rotaryObjDiameter"), rotary.objectDiameter);
    if (applyGantryRotary) applyGantryRotary(rotary);
}
