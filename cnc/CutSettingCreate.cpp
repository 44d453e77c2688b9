/*
 * Creates operations from their saved form. Both loaders read the type key first, have
 * CreateFromTypeKey look it up in the creator table, and then let the new object's own schema read
 * the remaining values. Shape IDs are only parsed into pendingShapeIds, not resolved to shapes.
 * The XML loader also registers the operation, while the JSON loader leaves it to the caller.
 */
#include "cnc/CutSetting.h"
#include "cnc/DataProperty.h"
#include "cnc/DataPropertyMap.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"

#include <QXmlStreamReader>

#include "cnc/Cut_Bore.h"
#include "cnc/Cut_Chamfer.h"
#include "cnc/Cut_DogBoneSlot.h"
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Face.h"
#include "cnc/Cut_FemalePocket.h"
#include "cnc/Cut_Flute.h"
#include "cnc/Cut_MaleInlay.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_Relief.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/Cut_Roughing.h"
#include "cnc/Cut_Surfacing.h"
#include "cnc/Cut_Texturing.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/Cut_VCarveInlayPocket.h"
#include "cnc/DataPropertyMap.h"

#include <QJsonObject>

namespace {

// Gives each kind a creating function of the same signature, so the table can hold plain function
// pointers.
template<typename Kind> CutSetting* Make()
{
    return new Kind;
}

struct Creator
{
    const char* key;
    CutSetting* (*create)();
};

// A key must equal what TypeKey writes for the kind, or a saved operation of that kind comes back
// as null.
const Creator creators[] = {
    { "Profile", Make<Cut_Profile> },
    { "Pocket", Make<Cut_Pocket> },
    { "RestPocket", Make<Cut_RestPocket> },
    { "DogBoneSlot", Make<Cut_DogBoneSlot> },
    { "Drill", Make<Cut_Drill> },
    { "Chamfer", Make<Cut_Chamfer> },
    { "FemalePocket", Make<Cut_FemalePocket> },
    { "MaleInlay", Make<Cut_MaleInlay> },
    { "Flute", Make<Cut_Flute> },
    { "Surfacing", Make<Cut_Surfacing> },
    { "Bore", Make<Cut_Bore> },
    { "Face", Make<Cut_Face> },
    { "Relief", Make<Cut_Relief> },
    { "Roughing", Make<Cut_Roughing> },
    { "Texturing", Make<Cut_Texturing> },
    { "V-Carving", Make<Cut_VCarve> },
    { "VCarveClear", Make<Cut_VCarveClear> },
    { "VCarveInlayPlug", Make<Cut_VCarveInlayPlug> },
    { "VCarveInlayPocket", Make<Cut_VCarveInlayPocket> },
};

} // namespace

CutSetting* CutSetting::CreateFromTypeKey(const QString& key)
{
    // The match is exact and case sensitive: "profile" finds nothing.
    for (const Creator& c : creators)
        if (key == QLatin1StringView(c.key)) return c.create();
    return nullptr;
}

CutSetting* CutSetting::CreateFromJson(const QJsonObject& obj)
{
    const QJsonValue type = obj.value(QStringLiteral("type"));
    if (!type.isString()) return nullptr;
    CutSetting* op = CreateFromTypeKey(type.toString());
    if (!op) return nullptr;
    const DataPropertyMap& schema = op->GetSchema();
    // Goes by the keys present, so a property missing from the object keeps the value its
    // constructor gave it, and keys the schema lacks are ignored.
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (const DataProperty* p = schema.Find(it.key())) p->ReadJson(op, obj);
    const QJsonValue shapes = obj.value(QStringLiteral("shapes"));
    if (shapes.isString()) op->ParseShapesText(shapes.toString());
    return op;
}

CutSetting* CutSetting::LoadFromXml(QXmlStreamReader& reader)
{
    // Attributes belong to the current start tag and must be taken before the reader moves on to
    // the children.
    const QString type = reader.attributes().value(QStringLiteral("type")).toString();
    const QString shapes = reader.attributes().value(QStringLiteral("Shapes")).toString();
    CutSetting* op = CreateFromTypeKey(type);
    if (!op) {
        // Consumes the whole element, so the caller's loop continues with the next sibling.
        reader.skipCurrentElement();
        return nullptr;
    }
    if (theApp.cutRegistry) theApp.cutRegistry->AddCut(op);
    op->ParseShapesText(shapes);
    const DataPropertyMap& schema = op->GetSchema();
    // Defaults go in before the child elements are read; the other way round they would overwrite
    // stored values.
    for (const auto& entry : schema)
        entry->ApplyDefault(op);
    // Ends at the operation's own end tag. This relies on every child being consumed completely,
    // by ReadXml or by the skip.
    while (reader.readNextStartElement()) {
        if (const DataProperty* p = schema.Find(reader.name().toString()))
            p->ReadXml(op, reader);
        else
            reader.skipCurrentElement();
    }
    return op;
}
