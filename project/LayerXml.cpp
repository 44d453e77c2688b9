/*
 * Converts a layer to and from one XML element, with the index child naming its slot in the
 * application's layer table. Reading collects the children in a temporary layer, since the index
 * may come after other values, and touches the table only once the whole element is consumed.
 */
#include "project/LayerXml.h"

#include "core/AppContext.h"
#include "project/XmlValues.h"
#include "shapes/Layer.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

void WriteLayerElement(QXmlStreamWriter& w, const Layer& layer)
{
    w.writeStartElement(QStringLiteral("Layer"));
    WriteXmlValue(w, QStringLiteral("index"), int(layer.index));
    WriteXmlColor(w, QStringLiteral("color"), layer.colour);
    WriteXmlValue(w, QStringLiteral("name"), layer.name);
    WriteXmlValue(w, QStringLiteral("hide"), layer.hide != 0);
    WriteXmlValue(w, QStringLiteral("fade"), layer.fade != 0);
    WriteXmlValue(w, QStringLiteral("type"), int(layer.type));
    w.writeEndElement();
}

void ReadLayerElement(QXmlStreamReader& r)
{
    Layer read;
    // Marks the index as not given; if no index child is read, the range check below rejects the
    // layer.
    read.index = -1;
    while (r.readNextStartElement()) {
        const QStringView name = r.name();
        if (name == u"index") {
            int v = read.index;
            if (ReadXmlValueInt(r, v)) read.index = v;
        } else if (name == u"color") {
            ReadXmlColor(r, read.colour);
        } else if (name == u"name") {
            ReadXmlValueString(r, read.name);
        } else if (name == u"hide") {
            bool v = false;
            // Parsed into a local first, so an unreadable value leaves the layer's own setting
            // alone.
            if (ReadXmlValueBool(r, v)) read.hide = v;
        } else if (name == u"fade") {
            bool v = false;
            if (ReadXmlValueBool(r, v)) read.fade = v;
        } else if (name == u"type") {
            int v = 0;
            if (ReadXmlValueStrictInt(r, v)) read.type = v;
        }
        if (r.isStartElement()) r.skipCurrentElement();
    }
    if (read.index < 0 || read.index >= theApp.layers.size()) return;
    // The use count belongs to the shapes on the layer, which count
    // themselves in and out as projects take and release them.
    if (Layer* target = theApp.layers.at(read.index)) {
        // Carried across the assignment, because the temporary's count knows nothing of the shapes
        // already on this layer.
        const int32_t used = target->useCount;
        target->AssignFrom(read);
        target->useCount = used;
    }
}
