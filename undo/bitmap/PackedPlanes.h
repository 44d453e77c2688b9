#pragma once

#include <QByteArray>

// Compact storage of pixel and run data: the bytes, seen as elements of
// elemSize bytes, are regrouped into byte planes (every element's first byte,
// then every second byte, ...; bytes beyond the last whole element become
// zeros) and compressed as one Zstandard frame at level 1. The block holds no
// header: the reader passes the size and element size it was packed with.

// Empty on failure.
QByteArray PackPlanes(const QByteArray& bytes, int elemSize);

// Exactly size bytes, or empty when the frame does not decompress to size.
QByteArray UnpackPlanes(const QByteArray& packed, int size, int elemSize);
