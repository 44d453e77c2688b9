#pragma once

#include <QList>

#include <array>

class QXmlStreamReader;
class QXmlStreamWriter;
struct ModelFace;

// "FaceList" text: per face "T", the three vertex indices, "N" and the
// normal, and "c" with the attribute word for a coloured face (bit 15 set).
void WriteFaceList(QXmlStreamWriter& writer, const QList<ModelFace>& faces);

// Up to twelve numbers of the element's text, split at single spaces (an
// empty piece reads as 0), over values that hold the identity beforehand.
// The reader is left on the element's end.
void ReadXForm3dElement(QXmlStreamReader& reader, std::array<float, 12>& values);
