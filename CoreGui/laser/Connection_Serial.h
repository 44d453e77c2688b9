#pragma once

#include "CoreGui/laser/Connection.h"

#include <QList>
#include <QSerialPortInfo>
#include <QString>

#include <atomic>

// A serial port that a search may open.
struct SerialPortCandidate
{
    QString name; // as listed (ttyUSB0), or the path given by the device
    QString location; // what QSerialPort opens
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString manufacturer;
    QString description;
};

// Settings and port search shared by the serial transports.
class Connection_Serial : public Connection
{
    Q_OBJECT
public:
    int GetType() override { return ConnectionType_Serial; }
    bool IsPortAvailable() override;
    using Connection::ReadLine;
    virtual bool ReadLine(QByteArray& line, int timeoutMs) = 0;

    // A port name, or a list of product:vendor id filters ("0x7523:0x1A86,1234:0x0403").
    void SetTargetPort(const QString& text);
    // Candidates in search order for the current settings.
    QList<SerialPortCandidate> SearchOrder() const;
    // SearchOrder for a search that is about to open a port; notes whether the
    // port the device names exists at all.
    QList<SerialPortCandidate> FindPorts();
    // The bytes to the debug log after prefix, as text or in hex by the
    // transfer kind; nothing while the log is off.
    void Trace(const char* prefix, const QByteArray& bytes) const;

    std::atomic<bool> targetPortOpenFailed { false };
    // The target port name names neither a listed port nor a device (nor a
    // link to one); set by each search.
    std::atomic<bool> targetPortMissing { false };
    bool useHardwareFlow = false;
    bool enableDTR = false;
    bool isTextBased = false;
    int baudRate = 115200;
    int writeChunkSize = 3968;
    QList<quint32> idFilters; // product id low 16 bits, vendor id high 16 bits
    QString targetPortName;
    QString lastPortName;

protected:
    void ReportLinkDrop() { NoteLinkDrop(); }
    friend class SerialThread;
};

// The available ports less the ones the user excluded.
QList<QSerialPortInfo> LoadExcludedSerialPorts();
// Whether a port passes one id filter and carries a serial port name of this platform.
bool SerialPortMatchesFilter(const SerialPortCandidate& port, quint32 filter);
bool SerialPortMatchesFilter(const QSerialPortInfo& port, quint32 filter);

// Process-wide switches of the port listing.
extern bool SerialLegacyExcludesMerged;
extern bool SerialShowExcludedPorts;
