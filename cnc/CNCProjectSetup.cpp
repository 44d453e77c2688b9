/*
 * Derives the working heights and origin from the project's stock settings, and loads and saves
 * those settings as XML or as JSON device defaults. The stored fields are the input; the four
 * heights are computed from them and are not part of either format. Neither reader computes them,
 * so UpdateHeights has to run after loading or changing a setting. Field names are repeated in
 * each reader and writer, so a new setting must be added to all four.
 */
#include "cnc/CNCProjectSetup.h"

#include "core/JsonMembers.h"
#include "project/XmlValues.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Places the stock around Z 0 and measures both travel heights from its top. With the defaults the
// stock runs from 0 down to -10, with SafeHeight 20 and RetractHeight 5. With Z_Zero 1 it runs
// from 10 down to 0, giving 30 and 15.
void CNCProjectSetup::UpdateHeights()
{
    if (Z_Zero == 0) {
        StockTopZ = 0.0f;
        StockBottomZ = -MaxDepth;
    } else {
        StockTopZ = MaxDepth;
        StockBottomZ = 0.0f;
    }
    SafeHeight = StockTopZ + SafeZ;
    RetractHeight = StockTopZ + RetractZ;
    // Retracting never goes above the safe height: RetractZ 25 with SafeZ 20 gives 20. Without
    // UseRetractZ the safe height is used as well.
    if (!UseRetractZ || RetractHeight > SafeHeight) RetractHeight = SafeHeight;
}

// Distance from the stock's bottom left corner to the chosen origin. A stock of 100 by 100 with
// origin 2 gives (50, 50). An unknown value counts as bottom left.
QPointF CNCProjectSetup::OriginOffset() const
{
    switch (ProjectOrigin) {
    case 1:
        return { StockWidth, 0.0 };
    case 2:
        return { StockWidth / 2.0, StockHeight / 2.0 };
    case 3:
        return { 0.0, StockHeight };
    case 4:
        return { StockWidth, StockHeight };
    default:
        return { 0.0, 0.0 };
    }
}

// Elements may come in any order, and a missing one leaves its field as it was. The result is true
// even if the XML breaks off; the loop just ends and the error stays in the reader.
bool CNCProjectSetup::ReadXml(QXmlStreamReader& reader)
{
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == u"SafeZ")
            ReadXmlValueFloat(reader, SafeZ);
        else if (name == u"RetractZ")
            ReadXmlValueFloat(reader, RetractZ);
        else if (name == u"UseRetractZ")
            ReadXmlValueBool(reader, UseRetractZ);
        else if (name == u"PocketLift")
            ReadXmlValueFloat(reader, PocketLift);
        else if (name == u"MaxDepth")
            ReadXmlValueFloat(reader, MaxDepth);
        else if (name == u"StockWidth")
            ReadXmlValueFloat(reader, StockWidth);
        else if (name == u"StockHeight")
            ReadXmlValueFloat(reader, StockHeight);
        else if (name == u"ProjectOrigin")
            ReadXmlValueInt(reader, ProjectOrigin);
        else if (name == u"ProjUnits")
            ReadXmlValueInt(reader, ProjUnits);
        else if (name == u"Z_Zero")
            ReadXmlValueInt(reader, Z_Zero);
        else if (name == u"LastPreviewTexture")
            ReadXmlValueString(reader, LastPreviewTexture);
        else if (name == u"SimQuality")
            ReadXmlValueInt(reader, SimQuality);
        // Unknown elements are still on their start tag here and must be skipped, or the loop
        // would descend into their children. Skipping from an end tag would instead run past the
        // parent's end, hence the test.
        if (!reader.isEndElement()) reader.skipCurrentElement();
    }
    return true;
}

// The names must match those compared in ReadXml, since a name it does not know is skipped without
// notice.
bool CNCProjectSetup::WriteXml(QXmlStreamWriter& writer) const
{
    WriteXmlValue(writer, QStringLiteral("SafeZ"), SafeZ, 6);
    WriteXmlValue(writer, QStringLiteral("RetractZ"), RetractZ, 6);
    WriteXmlValue(writer, QStringLiteral("UseRetractZ"), UseRetractZ);
    WriteXmlValue(writer, QStringLiteral("PocketLift"), PocketLift, 6);
    WriteXmlValue(writer, QStringLiteral("MaxDepth"), MaxDepth, 6);
    WriteXmlValue(writer, QStringLiteral("StockWidth"), StockWidth, 6);
    WriteXmlValue(writer, QStringLiteral("StockHeight"), StockHeight, 6);
    WriteXmlValue(writer, QStringLiteral("ProjectOrigin"), ProjectOrigin);
    WriteXmlValue(writer, QStringLiteral("ProjUnits"), ProjUnits);
    WriteXmlValue(writer, QStringLiteral("Z_Zero"), Z_Zero);
    WriteXmlValue(writer, QStringLiteral("LastPreviewTexture"), LastPreviewTexture);
    WriteXmlValue(writer, QStringLiteral("SimQuality"), SimQuality);
    return true;
}

// The keys have a "Project_" prefix, except SimQuality. They must stay the same as in
// WriteDeviceDefaults.
bool CNCProjectSetup::ReadDeviceDefaults(const QJsonObject& s)
{
    ReadJsonFloat(s, QLatin1StringView("Project_SafeZ"), SafeZ);
    ReadJsonFloat(s, QLatin1StringView("Project_RetractZ"), RetractZ);
    ReadJsonBool(s, QLatin1StringView("Project_UseRetractZ"), UseRetractZ);
    ReadJsonFloat(s, QLatin1StringView("Project_PocketLift"), PocketLift);
    ReadJsonFloat(s, QLatin1StringView("Project_MaxDepth"), MaxDepth);
    ReadJsonFloat(s, QLatin1StringView("Project_StockWidth"), StockWidth);
    ReadJsonFloat(s, QLatin1StringView("Project_StockHeight"), StockHeight);
    ReadJsonInt(s, QLatin1StringView("Project_ProjectOrigin"), ProjectOrigin);
    ReadJsonInt(s, QLatin1StringView("Project_ProjUnits"), ProjUnits);
    ReadJsonInt(s, QLatin1StringView("Project_Z_Zero"), Z_Zero);
    ReadJsonString(s, QLatin1StringView("Project_LastPreviewTexture"), LastPreviewTexture);
    ReadJsonInt(s, QLatin1StringView("SimQuality"), SimQuality);
    return true;
}

bool CNCProjectSetup::WriteDeviceDefaults(QJsonObject& s) const
{
    WriteJsonFloat(s, QLatin1StringView("Project_SafeZ"), SafeZ);
    WriteJsonFloat(s, QLatin1StringView("Project_RetractZ"), RetractZ);
    WriteJsonBool(s, QLatin1StringView("Project_UseRetractZ"), UseRetractZ);
    WriteJsonFloat(s, QLatin1StringView("Project_PocketLift"), PocketLift);
    WriteJsonFloat(s, QLatin1StringView("Project_MaxDepth"), MaxDepth);
    WriteJsonFloat(s, QLatin1StringView("Project_StockWidth"), StockWidth);
    WriteJsonFloat(s, QLatin1StringView("Project_StockHeight"), StockHeight);
    WriteJsonInt(s, QLatin1StringView("Project_ProjectOrigin"), ProjectOrigin);
    WriteJsonInt(s, QLatin1StringView("Project_ProjUnits"), ProjUnits);
    WriteJsonInt(s, QLatin1StringView("Project_Z_Zero"), Z_Zero);
    WriteJsonString(s, QLatin1StringView("Project_LastPreviewTexture"), LastPreviewTexture);
    WriteJsonInt(s, QLatin1StringView("SimQuality"), SimQuality);
    return true;
}
