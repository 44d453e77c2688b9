#pragma once

#include "CoreGui/laser/Protocol_GCode_Thread.h"

// Stream thread of RepRapFirmware controllers: only the status report differs.
class Protocol_GCode_Thread_RepRap : public Protocol_GCode_Thread
{
    Q_OBJECT
public:
    Protocol_GCode_Thread_RepRap(Protocol_GCode_Base* protocol, int flavor)
        : Protocol_GCode_Thread(protocol, flavor)
    {
    }
    void ParseStatus(const QByteArray& line) override;
    // The answer to M114 ("X:... Y:... Z:...") is the status report.
    bool IsStatusReport(const QByteArray& line) const override
    {
        return line.startsWith("X:") || Protocol_GCode_Thread::IsStatusReport(line);
    }
};
