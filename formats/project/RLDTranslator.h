#pragma once

#include "formats/registry/Translator.h"

#include <QByteArray>

#include <cstdint>

// Project files of Ruida laser controllers. The file is recognised by its
// version header and its fields are written to the debug log with their
// offsets; no shapes are made, so every import gives null.
class RLDTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("Ruida Project"); }
    Shape* Import(const char* data, size_t size) override;

    // Little-endian readers at the cursor: false, with nothing read and the
    // cursor unmoved, when fewer bytes remain.
    bool ReadByte(uint8_t& value);
    bool ReadInt16(int16_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadDouble(double& value);
    // A length byte, then that many bytes (fewer when the data ends first);
    // false only without the length byte.
    bool ReadString(QByteArray& value);
    // True when the whole header was read and names the known version; the
    // cursor then stands after it.
    bool ReadHeader();

    // Points the readers at the bytes, cursor at 0.
    void SetSource(const char* data, int32_t size);
    int32_t Cursor() const { return cursor; }

private:
    bool Walk(char tag);

    const char* data = nullptr;
    int32_t size = 0;
    int32_t cursor = 0;

    // The header's values; nothing interprets them.
    uint8_t headerBytes[5] = {};
    double headerDoubles[24] = {};
    int16_t headerShort = 0;
    int32_t headerInts[8] = {};
    QByteArray version;
    QByteArray name;
};
