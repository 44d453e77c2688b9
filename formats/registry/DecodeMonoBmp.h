#pragma once

class QByteArray;
class QImage;

// Reads an uncompressed one-bit BMP that the general image reader rejects.
// 0 on success; 3 when the file is not of that kind (other bit counts,
// compression, or a width or height of 0 or less); 4 when it is malformed or
// short. The colour table is not read: the image keeps the file's bits.
int DecodeMonoBmp(const QByteArray& bytes, QImage& out);
