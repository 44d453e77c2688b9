/*
 * Gives operations their common behaviour: saving, access to properties by name, clearing of
 * results, tab switches and leaving a link chain. Values travel through the schema; GetSchema is
 * virtual, so the writers, SetValue and ForEachValue handle whatever properties the derived kind
 * lists. The first operation constructed also fills the shared service table through which other
 * code reaches operations. An operation holds no list of its shapes: saving asks the registry for
 * them, and parsing saved text only notes IDs in pendingShapeIds.
 */
#include "cnc/CutSetting.h"

#include "cnc/CNCTabs.h"
#include "cnc/Cut_MaleInlay.h"
#include "cnc/Cut_Profile.h"
#include "cnc/DataPropertyMap.h"
#include "cnc/SchemaBuilder.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/CutSettingServices.h"
#include "core/StartupTables.h"
#include "shapes/Shape.h"

#include <QDebug>
#include <QJsonObject>
#include <QObject>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// The registry and the shape model reach operations only through these.
bool InstallServices()
{
    CutSettingServices& s = CutSettingServices::Get();
    s.doOutput = [](const CutSetting* c) { return c->doOutput; };
    // Gives -1 both for an operation that is not a Cut_Cnc and for one whose doAutoUseLayer is
    // off.
    s.autoUseLayer = [](const CutSetting* c) {
        const auto* cnc = dynamic_cast<const Cut_Cnc*>(c);
        return cnc && cnc->doAutoUseLayer ? int(cnc->autoUseLayer) : -1;
    };
    s.type = [](const CutSetting* c) { return c->GetType(); };
    // The number is just regenerateTabs as 0 or 1: storing 4 through setShapesModified reads back
    // as 1.
    s.shapesModified = [](const CutSetting* c) { return uint8_t(c->regenerateTabs ? 1 : 0); };
    s.setShapesModified = [](CutSetting* c, uint8_t v) { c->regenerateTabs = v != 0; };
    s.clearResults = [](CutSetting* c) { c->ClearResults(); };
    s.destroy = [](CutSetting* c) { delete c; };
    s.changeUseCount = [](CutSetting* c, int delta) {
        // With useCount 1 and delta -1 the count becomes 0 and buildIndex -1. A later +1 raises
        // the count but leaves buildIndex at -1 until something sets it.
        c->useCount += delta;
        // An operation no shape uses any more takes no place in the job.
        if (delta < 0 && c->useCount == 0) c->buildIndex = -1;
        return c->useCount;
    };
    s.tabsEnabled = [](const CutSetting* c) { return c->TabsEnabled(); };
    s.setTabsEnabled = [](CutSetting* c, bool on) { c->SetTabsEnabled(on); };
    s.name = [](const CutSetting* c) { return c->name; };
    s.cutSpeed = [](const CutSetting* c) { return c->CuttingSpeed(); };
    s.buildIndex = [](const CutSetting* c) { return c->buildIndex; };
    s.setBuildIndex = [](CutSetting* c, int index) { c->buildIndex = index; };
    s.clone = [](const CutSetting* c) { return c->Clone(); };
    return true;
}

} // namespace

CutSetting::CutSetting()
{
    // A static local runs its initialiser once, so the table is filled by the first construction
    // and is ready before any finished operation can be passed to it.
    static const bool installed = InstallServices();
    Q_UNUSED(installed);
    CNCTabs::RegisterMetaType();
}

CutSetting::~CutSetting()
{
    // Without this the neighbours in the chain would keep pointers to a destroyed operation.
    Unlink();
}

void CutSetting::WriteJson(QJsonObject& obj) const
{
    // CreateFromJson needs the type to choose the kind before it has a schema to read the rest
    // with.
    obj.insert(QStringLiteral("type"), TypeKey());
    for (const auto& entry : GetSchema())
        entry->WriteJson(this, obj);
}

void CutSetting::WriteXml(QXmlStreamWriter& writer) const
{
    // Attributes can only follow a start tag directly, so the caller must have just opened the
    // element, and both attributes must precede the schema entries.
    writer.writeAttribute(QStringLiteral("type"), TypeKey());
    const QString shapes = ShapesText();
    if (!shapes.isEmpty()) writer.writeAttribute(QStringLiteral("Shapes"), shapes);
    for (const auto& entry : GetSchema())
        entry->WriteXml(this, writer);
}

// Leaves name, ToolDef, useCount and label alone, so the result is not the same as a newly made
// operation.
void CutSetting::ResetToDefaults()
{
    // Reset only applies to an operation outside any chain, so the
    // neighbours are not told.
    frontLink = nullptr;
    backLink = nullptr;
    isLinkPrimary = false;
    buildIndex = 0;
    doOutput = true;
    paintColor = QColor(255, 255, 255, 255);
    vacuum = false;
    coolant = false;
    messages.Clear();
}

CutSetting* CutSetting::Clone() const
{
    CutSetting* copy = new CutSetting;
    copy->CopyBaseValues(*this);
    return copy;
}

bool CutSetting::CopyValuesFrom(const CutSetting&)
{
    return false;
}

const DataPropertyMap& CutSetting::GetSchema() const
{
    static DataPropertyMap map;
    // Filled on the first call and then shared by all objects, as the entries refer to members,
    // not to one object's values.
    if (!map.IsEmpty()) return map;
    const CutSetting defaults;
    SchemaBuilder<CutSetting>(map, defaults)
        .Typed("ToolDef", &CutSetting::ToolDef)
        .Typed("coolant", &CutSetting::coolant)
        .Defaulted("doOutput", &CutSetting::doOutput)
        .Typed("name", &CutSetting::name)
        .Typed("paintColor", &CutSetting::paintColor)
        .Typed("vacuum", &CutSetting::vacuum);
    return map;
}

void CutSetting::SetValues(const QMap<QString, QVariant>& values)
{
    // QMap runs in key order, so "coolant" is applied before "vacuum" whatever order the caller
    // inserted them in.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        SetValue(it.key(), it.value());
}

void CutSetting::SetValue(const QString& propertyName, const QVariant& value)
{
    if (const DataProperty* p = GetSchema().Find(propertyName)) p->SetValue(this, value);
}

void CutSetting::SerializeMeta(QMap<QString, QVariant>& meta) const
{
    ForEachValue([&meta](const QString& key, const QVariant& value) { meta.insert(key, value); });
}

void CutSetting::ForEachValue(const ValueVisitor& visit) const
{
    visit(QStringLiteral("type"), TypeKey());
    for (const auto& entry : GetSchema())
        entry->VisitValue(this, visit);
}

void CutSetting::ClearResults()
{
    ReleaseResult();
    messages.Clear();
    label.clear();
}

// Walks outward from this operation to both ends. The loops stop at a null link, so a chain must
// never be closed into a ring.
void CutSetting::ClearLinkedResults()
{
    ClearResults();
    for (CutSetting* op = frontLink; op; op = op->frontLink)
        op->ClearResults();
    for (CutSetting* op = backLink; op; op = op->backLink)
        op->ClearResults();
}

// Name, links, useCount and buildIndex are not copied, so a copy starts outside any chain.
void CutSetting::CopyBaseValues(const CutSetting& other)
{
    doOutput = other.doOutput;
    paintColor = other.paintColor;
    vacuum = other.vacuum;
    coolant = other.coolant;
    ToolDef = other.ToolDef;
    // Set after the assignment, so the flag holds whatever the other tool's state was.
    ToolDef.profileStale = true;
}

bool CutSetting::SupportsTabs() const
{
    // The exact type decides, not the class: a Cut_Bore is a Cut_Profile by inheritance but
    // reports OpType_Bore, so it has no tabs here, nor in TabsEnabled and SetTabsEnabled.
    const int type = GetType();
    return type == OpType_Profile || type == OpType_MaleInlay;
}

bool CutSetting::TabsEnabled() const
{
    if (GetType() == OpType_Profile) {
        if (const auto* p = dynamic_cast<const Cut_Profile*>(this)) return p->tabs.enabled;
    } else if (GetType() == OpType_MaleInlay) {
        if (const auto* m = dynamic_cast<const Cut_MaleInlay*>(this)) return m->tabs.enabled;
    }
    return false;
}

void CutSetting::SetTabsEnabled(bool enabled)
{
    if (GetType() == OpType_Profile) {
        if (auto* p = dynamic_cast<Cut_Profile*>(this)) p->tabs.enabled = enabled;
        return;
    }
    if (GetType() == OpType_MaleInlay) {
        if (auto* m = dynamic_cast<Cut_MaleInlay*>(this)) m->tabs.enabled = enabled;
        return;
    }
    qDebug() << "Invalid Cut type for tabs";
}

QString CutSetting::ShapesText() const
{
    QList<int> ids;
    if (CutRegistry* registry = theApp.cutRegistry) {
        for (const Shape* shape : registry->ShapesOf(const_cast<CutSetting*>(this)))
            if (shape) ids.append(shape->OpIndex);
    }
    return ShapesTextFromIds(ids);
}

QJsonObject CutSetting::ToJson(bool withShapes) const
{
    QJsonObject obj;
    WriteJson(obj);
    if (withShapes) obj.insert(QStringLiteral("shapes"), ShapesText());
    return obj;
}

void CutSetting::DropBitmapsFromMixed(QList<Shape*>& shapes)
{
    // Null entries count neither as bitmaps nor as other shapes: a list of one null and one bitmap
    // stays as it is.
    const auto isBitmap = [](const Shape* s) { return s && s->GetType() == ShapeType::Bitmap; };
    const bool anyOther
        = std::any_of(shapes.cbegin(), shapes.cend(), [&](const Shape* s) { return s && !isBitmap(s); });
    if (anyOther) shapes.removeIf(isBitmap);
}

// Works on its own copy of the list, so the caller's order is kept. IDs 7, -1, 2 give "2 7";
// duplicates stay.
QString CutSetting::ShapesTextFromIds(QList<int> savedIds)
{
    savedIds.removeIf([](int id) { return id < 0; });
    std::sort(savedIds.begin(), savedIds.end());
    QString text;
    for (int id : savedIds) {
        if (!text.isEmpty()) text += u' ';
        text += QString::number(id);
    }
    return text;
}

void CutSetting::ParseShapesText(const QString& text)
{
    pendingShapeIds.clear();
    // Parts that are not numbers, including the empty ones from doubled spaces, fail toInt and are
    // dropped: "3 x  8" gives 3 and 8.
    for (const QString& part : text.split(u' ', Qt::KeepEmptyParts)) {
        bool ok = false;
        const int id = part.toInt(&ok, 10);
        if (ok) pendingShapeIds.append(id);
    }
}

void CutSetting::Unlink()
{
    if (!frontLink && !backLink) return;
    // The primary must be found while the links still stand; once they are cleared below, the rest
    // of the chain is out of reach from here.
    CutSetting* primary = nullptr;
    if (isLinkPrimary) primary = this;
    for (CutSetting* op = frontLink; op && !primary; op = op->frontLink)
        if (op->isLinkPrimary) primary = op;
    for (CutSetting* op = backLink; op && !primary; op = op->backLink)
        if (op->isLinkPrimary) primary = op;

    if (frontLink) frontLink->backLink = backLink;
    if (backLink) backLink->frontLink = frontLink;
    frontLink = nullptr;
    backLink = nullptr;
    // A primary left alone is no longer one. If B leaves the chain A-B, A loses its flag; if it
    // leaves A-B-C, A still has C and keeps it.
    if (primary && !primary->frontLink && !primary->backLink) primary->isLinkPrimary = false;
}

QString CutSetting::TypeKey() const
{
    return TypeKeyOf(GetType());
}

QString CutSetting::TypeKeyOf(int type)
{
    return OperationTypeKey(type);
}

QString CutSetting::TypeDisplayName(int type)
{
    // Indexed by operation type, so the order must match the type values, with one entry for each
    // value below OpType_Image.
    static const char* const names[] = {
        QT_TR_NOOP("Profile"),
        QT_TR_NOOP("Pocket"),
        QT_TR_NOOP("RestPocket"),
        QT_TR_NOOP("Drill"),
        QT_TR_NOOP("Dogbone Slot"),
        QT_TR_NOOP("Chamfer Profile"),
        QT_TR_NOOP("Inlay Female"),
        QT_TR_NOOP("Inlay Male"),
        QT_TR_NOOP("Flute"),
        QT_TR_NOOP("Surfacing"),
        QT_TR_NOOP("Face"),
        QT_TR_NOOP("Bore"),
        QT_TR_NOOP("Relief"),
        QT_TR_NOOP("Roughing"),
        QT_TR_NOOP("Texturing"),
        QT_TR_NOOP("V-Carving"),
        QT_TR_NOOP("VCarveClear"),
        QT_TR_NOOP("VCarveInlayPlug"),
        QT_TR_NOOP("VCarveInlayPocket"),
    };
    // Tested first because the range check below would turn this type into an empty string.
    if (type == OpType_Image) return QObject::tr("Image");
    if (type < 0 || type >= OpType_Image) return QString();
    return QObject::tr(names[type], "type of cut");
}
