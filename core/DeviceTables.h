#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class ConnectionTypeInfo;
class ProtocolDescriptor;

// Character classes of the custom G-code template parser and tokenizer.
// The only command letters of an optional command in square brackets.
extern const QByteArray TemplateCommandLetters;
// Characters of a variable name inside braces (lower case only).
extern const QByteArray TemplateVariableChars;
// Characters that end the current word and start a new one.
extern const QByteArray TemplateTokenStarts;

// Beginnings of the names under which this platform lists usable serial
// ports: on Linux the USB serial, USB modem and on-board ports, and
// pseudo-terminals given by their path. Case-sensitive.
extern const QStringList SerialPortPrefixes;
// Whether a port name or device path counts as a serial port.
bool IsSerialPortName(const QString& nameOrPath);

// Filled at main-window construction by the transports.
QList<const ConnectionTypeInfo*>& ConnectionTypeRegistry();
// Filled on first use of each descriptor's icon.
QMap<const ProtocolDescriptor*, QIcon>& DescriptorIconCache();
