#pragma once

#include "cnc/cncProbeDef.h"

#include <QDialog>
#include <QList>
#include <QMap>

#include <memory>

class CNCProbeLibraryWidget;
namespace Ui {
class CNCProbeLibraryDialog;
}

// "Probe Configuration": the probes of a device, one per kind. The dialog
// edits copies; the caller writes them back with WriteProbes after it was
// accepted. OK regenerates the protocol's "tool_probe" block when the tool
// length probe was edited.
class CNCProbeLibraryDialog : public QDialog
{
    Q_OBJECT

public:
    CNCProbeLibraryDialog(const QMap<QString, cncProbeDef>& probes, QWidget* parent = nullptr);
    ~CNCProbeLibraryDialog() override;

    void WriteProbes(QMap<QString, cncProbeDef>& probes) const;

    const QList<cncProbeDef>& workingList() const { return m_probes; }
    bool toolProbeEdited() const { return m_toolProbeEdited; }
    CNCProbeLibraryWidget* libraryWidget() const { return m_library; }

public slots:
    void ValidateAndAccept();

private:
    std::unique_ptr<Ui::CNCProbeLibraryDialog> ui;
    QList<cncProbeDef> m_probes;
    bool m_toolProbeEdited = false;
    CNCProbeLibraryWidget* m_library;
};

// The dialog on the current device's probes; on acceptance they are written
// back into the device. False without a device or when it was cancelled.
bool EditDeviceProbes(QWidget* parent);
