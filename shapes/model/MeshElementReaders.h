#pragma once

#include <QByteArray>

class ModelShape;
class QString;
class QXmlStreamReader;

// Readers of a model's mesh elements in project files: "Vert3List"
// ("V0 0 0V10 0 0V0 10 2.5") and "FaceList" ("T0 1 2N0 0 1T2 1 3N0 0 -1c32799":
// vertex indices, the normal, and for coloured faces the attribute word).
// Bytes that start no group are skipped and missing numbers read as 0.

// Appends the vertices. A number token of 32 bytes or more cannot come from a
// valid list: the text is rejected, false, and the model is left unchanged.
bool ReadVert3ListText(const QByteArray& text, ModelShape& model);
// Appends the faces. Faces that name a vertex outside the model's vertex list
// (read first) are dropped; a token too long to be a number ends the reading
// with the faces read so far, as does a last face without its normal. False
// when anything was dropped; problem then says what.
bool ReadFaceListText(const QByteArray& text, ModelShape& model, QString* problem = nullptr);

// The same on the element the reader stands on; the reader is left after its end.
bool ReadVert3ListElement(QXmlStreamReader& reader, ModelShape* model);
bool ReadFaceListElement(QXmlStreamReader& reader, ModelShape* model, QString* problem = nullptr);
