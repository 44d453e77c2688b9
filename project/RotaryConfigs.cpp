/*
 * Reads three kinds of rotary settings from XML with one shared loop. Each public reader pairs
 * child element names with the addresses of the record's fields and hands these tables to
 * readFields, which stores the values straight into the record. Children that are absent leave the
 * defaults in place.
 */
#include "project/RotaryConfigs.h"

#include "project/XmlValues.h"

#include <QXmlStreamReader>

#include <initializer_list>

namespace {

// The lists only refer to arrays built for the call, so a Fields must be used during that call and
// not kept.
struct Fields
{
    std::initializer_list<std::pair<const char*, bool*>> bools;
    std::initializer_list<std::pair<const char*, int*>> ints;
    std::initializer_list<std::pair<const char*, float*>> floats;
};

void readFields(QXmlStreamReader& r, const Fields& f)
{
    while (r.readNextStartElement()) {
        const QStringView name = r.name();
        for (const auto& [key, field] : f.bools)
            if (name == QLatin1String(key)) ReadXmlValueBool(r, *field);
        for (const auto& [key, field] : f.ints)
            if (name == QLatin1String(key)) ReadXmlValueInt(r, *field);
        for (const auto& [key, field] : f.floats)
            if (name == QLatin1String(key)) ReadXmlValueFloat(r, *field);
        // An unknown child is still at its start tag here and is skipped with everything inside
        // it. Once a value reader has reached the end tag, skipping would swallow the rest of the
        // parent instead.
        if (r.isStartElement()) r.skipCurrentElement();
    }
}

} // namespace

void ReadGantryRotaryConfig(QXmlStreamReader& r, GantryRotaryConfig& c)
{
    readFields(r,
        { { { "Enabled", &c.enabled }, { "MirrorOutput", &c.mirrorOutput }, { "IsChuck", &c.isChuck } },
            { { "Axis", &c.axis } },
            { { "Diameter", &c.diameter }, { "StepsPerRotation", &c.stepsPerRotation },
                { "ObjectDiameter", &c.objectDiameter } } });
}

void ReadCylinderCorrection(QXmlStreamReader& r, CylinderCorrection& c)
{
    readFields(r,
        { { { "Enabled", &c.enabled }, { "Convex", &c.convex } }, { { "Axis", &c.axis } },
            { { "Diameter", &c.diameter }, { "Focus", &c.focus } } });
}

// Names are matched by case, and this group mixes styles: "Enabled" is capitalised but "isChuck"
// is not, unlike "IsChuck" of the gantry group. Changing the case of a key would make its element
// be skipped silently.
void ReadGalvoRotaryConfig(QXmlStreamReader& r, GalvoRotaryConfig& c)
{
    readFields(r,
        { { { "Enabled", &c.enabled }, { "isChuck", &c.isChuck }, { "splitByShape", &c.splitByShape },
              { "runWholeSlice", &c.runWholeSlice }, { "isRotary", &c.isRotary },
              { "reverseDirection", &c.reverseDirection }, { "doReturn", &c.doReturn },
              { "doHome", &c.doHome } },
            { { "axis", &c.axis }, { "minSpeed", &c.minSpeed }, { "maxSpeed", &c.maxSpeed },
                { "accelTimeMs", &c.accelTimeMs }, { "returnSpeed", &c.returnSpeed },
                { "homeSpeed", &c.homeSpeed }, { "homeTimeout", &c.homeTimeout } },
            { { "diameter", &c.diameter }, { "objDiameter", &c.objDiameter }, { "splitSize", &c.splitSize },
                { "splitOverlap", &c.splitOverlap }, { "maxShapeSize", &c.maxShapeSize },
                { "outputCenter", &c.outputCenter }, { "stepsPerUnit", &c.stepsPerUnit } } });
}
