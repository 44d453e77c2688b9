#pragma once

class Layer;
class QXmlStreamReader;
class QXmlStreamWriter;

// One "Layer" element of the project file.
void WriteLayerElement(QXmlStreamWriter& writer, const Layer& layer);
// Reads the element the reader stands on into the application's layer table;
// an element without a valid index changes nothing.
void ReadLayerElement(QXmlStreamReader& reader);
