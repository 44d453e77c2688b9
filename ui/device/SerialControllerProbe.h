#pragma once

#include "ui/device/DiscoveredDevice.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class Connection_Serial;

// Asks one serial port whether a controller this program can drive is on it
// (Grbl and its relatives, xTool lasers, Smoothieware boards) and what it
// says about itself, appending one record per controller it recognises.
//
// Only identification and listing commands go out ("$i", "$$", "$c" twice,
// "?", "cat sd/config.txt", the xTool's "M100" query): nothing that moves a
// machine. Everything blocks the calling thread; the pauses give slow
// controllers time to answer. The seams let tests run it against a scripted
// port on a virtual clock.
class SerialControllerProbe
{
public:
    SerialControllerProbe();
    ~SerialControllerProbe();

    // A serial connection for the port, not yet connected; the probe sets its
    // baud rate, flow control and DTR and owns it from then on.
    std::function<std::unique_ptr<Connection_Serial>(const QString& portName)> makeConnection;
    std::function<void(int ms)> sleep;
    std::function<qint64()> nowMs;
    // Debug log lines; by default to the log while debug logging is on.
    std::function<void(const QString& line)> log;
    // Called with the scan's progress value just before the handshake.
    std::function<void(int value)> setProgress;

    // True when a record was appended to found.
    bool ProbeSerialPort(
        QList<DiscoveredDevice>& found, const QString& portName, ProbeKind kind, int progressValue);
    // Grbl family and xTool; major and minor are 0 when no banner was seen.
    void ProbeGrblController(QList<DiscoveredDevice>& found, Connection_Serial& connection, int major,
        int minor, char letter, const QString& portName, ProbeKind kind, bool dtr, bool& foundFlag);
    void ProbeSmoothieController(QList<DiscoveredDevice>& found, Connection_Serial& connection,
        const QString& portName, bool& foundFlag);

    // Every byte printable ASCII, carriage return or line feed: a port opened
    // at the wrong speed gives anything else.
    static bool IsReadable(const QByteArray& line);

    static constexpr int ConnectTimeoutMs = 1500;
    static constexpr int BannerMs = 2000;

private:
    std::unique_ptr<Connection_Serial> Open(const QString& portName, int baud, bool flow, bool dtr);
    // One reply line without its surrounding white space; false on time-out.
    bool ReadLine(Connection_Serial& connection, QByteArray& line, int timeoutMs);
    void Send(Connection_Serial& connection, const QByteArray& text);
    void Log(const QString& line) const;
};
