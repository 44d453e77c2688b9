#pragma once

// A protocol that answers position queries from a script and keeps the
// jogs, and a machine-control object the assistants jog through.
#include "CoreGui/laser/Protocol.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"

#include <QList>
#include <QPointF>
#include <QStringList>

#include <optional>

class ScriptedPositionProtocol : public Protocol
{
public:
    void SetConnection(Connection*) override { }
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("Scripted"); }
    QString GetOutputFileTypeName() override { return QString(); }
    QStringList GetOutputFileExtensions() override { return {}; }
    int SendJob(const QByteArray&, int, int) override { return 2; }
    bool GenerateCuts(const CutBuilder&, const JobSettings&, QByteArray&, bool) override { return false; }
    bool GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid) override
    {
        z = a = 0;
        zValid = aValid = false;
        if (positions.isEmpty()) return false;
        const std::optional<QPointF> next = positions.takeFirst();
        if (!next) return false;
        x = float(next->x());
        y = float(next->y());
        return true;
    }
    bool JogXY(float x, float y, float, float, int) override
    {
        jogs << QPointF(x, y);
        return true;
    }
    // One answer per query; nullopt fails it.
    QList<std::optional<QPointF>> positions;
    QList<QPointF> jogs;
};

// The protocol, a device and a bed made current with a machine control.
struct MachineScene
{
    MachineScene(float width = 300, float height = 200)
    {
        theApp.protocol = &protocol;
        theApp.currentDevice = &device;
        theApp.workArea.viewSize = { width, height };
        theApp.workArea.stockSize = { width, height };
        theApp.workArea.deviceOrigin = QPointF();
        TheMachineControl = &control;
    }
    ~MachineScene()
    {
        TheMachineControl = nullptr;
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        theApp.workArea.viewSize = {};
        theApp.workArea.stockSize = {};
    }
    ScriptedPositionProtocol protocol;
    UserDeviceDef device;
    Core_MachineControl control;
};
