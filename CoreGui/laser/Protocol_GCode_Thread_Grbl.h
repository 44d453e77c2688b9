#pragma once

#include "CoreGui/laser/Protocol_GCode_Thread.h"

#include <QMap>
#include <QString>

// Reads up to four axis values after the first ':' of a status field into
// out (values that the field does not carry keep theirs); false when the
// field holds fewer than two values or one does not parse.
bool ParseAxisValues(const QString& field, float out[4], int* carried = nullptr);

// Stream thread of Grbl and its relatives.
class Protocol_GCode_Thread_Grbl : public Protocol_GCode_Thread
{
    Q_OBJECT
public:
    Protocol_GCode_Thread_Grbl(Protocol_GCode_Base* protocol, int flavor);

    void ParseStatus(const QByteArray& line) override;
    bool IsProbeReply(const QByteArray& line) const override { return line.startsWith("[PRB:"); }
    bool IsToolOffsetReply(const QByteArray& line) const override { return line.startsWith("[TLO:"); }
    void HandleProbeReport(const QByteArray& line) override;
    void HandleToolOffsetReport(const QByteArray& line) override;

    static QMap<qint8, int> GrblTable();
    static QMap<qint8, int> HalTable();

    // Splits a report into its fields; the older comma form becomes the same fields.
    static QStringList StatusFields(const QString& text);

private:
    QMap<QString, int> stateNames;
};

// One "[PRB:" report; false for a malformed report or one without contact.
bool ParseGrblProbeReport(const QByteArray& line, ProbeResult& out);
