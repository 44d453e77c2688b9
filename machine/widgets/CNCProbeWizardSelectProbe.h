#pragma once

#include "machine/widgets/CNCProbeWizardStepBase.h"
#include "machine/widgets/CNCProbeWizardWidget.h"

#include <memory>

class QToolButton;
namespace Ui {
class CNCProbeWizardSelectProbe;
}

// The wizard's first page: one button per kind of probe (XYZ block, Z block,
// tool length). A kind with a probe in the library copies it into the working
// probe and moves on at once; a kind without one opens the probe
// configuration. For each kind the last probe in name order is offered.
class CNCProbeWizardSelectProbe : public CNCProbeWizardStepBase
{
    Q_OBJECT

public:
    CNCProbeWizardSelectProbe(cncProbeDef* probe, ProbeLibrary* library, CNCProbeWizardWidget* wizard);
    ~CNCProbeWizardSelectProbe() override;

    void updateTexts() override;
    void activate() override;
    bool acceptNext() override;

    void refreshProbeNames();
    void updateTypeButtons();

    QString blockName() const { return m_blockName; }
    QString zBlockName() const { return m_zBlockName; }
    QString toolName() const { return m_toolName; }
    QToolButton* blockButton() const;
    QToolButton* zBlockButton() const;
    QToolButton* toolButton() const;

public slots:
    void _on_pbProbeLibraryClicked();
    void _on_pbProbeBlockClicked();
    void _on_pbProbeZBlockClicked();
    void _on_pbProbeToolClicked();

private:
    void choose(const QString& name, bool usable, const QString& unconfigured);
    // The probe configuration; on acceptance the library is read again from the device.
    bool editLibrary();
    void loadPictures();

    std::unique_ptr<Ui::CNCProbeWizardSelectProbe> ui;
    cncProbeDef* m_probe;
    ProbeLibrary* m_library;
    QString m_blockName, m_zBlockName, m_toolName;
    bool m_blockUsable = false, m_zBlockUsable = false, m_toolUsable = false;
    bool m_toolAvailable = false;
};
