#pragma once

#include "cnc/cncProbeDef.h"

#include <QList>
#include <QWidget>

#include <memory>

class CNCProbeSettingsWidget;
class QToolButton;
namespace Ui {
class CNCProbeLibraryWidget;
}

// One button per kind of probe over the fields of the probe being edited.
// Choosing a kind first commits the fields of the probe shown into the
// dialog's working list.
class CNCProbeLibraryWidget : public QWidget
{
    Q_OBJECT

public:
    // Neither the list nor the flag is owned; both belong to the dialog.
    CNCProbeLibraryWidget(QList<cncProbeDef>* probes, bool* toolProbeEdited, QWidget* parent = nullptr);
    ~CNCProbeLibraryWidget() override;

    cncProbeDef ProbeOfType(int kind);
    void CommitCurrent();

    const cncProbeDef& editedProbe() const { return m_editing; }
    CNCProbeSettingsWidget* settingsWidget() const;
    QToolButton* kindButton(int kind) const;

public slots:
    void onRowChanged();
    void onProbeBlockClicked();
    void onProbeZBlockClicked();
    void onProbeToolClicked();

private:
    void edit(int kind);

    std::unique_ptr<Ui::CNCProbeLibraryWidget> ui;
    QList<cncProbeDef>* m_probes;
    bool* m_toolProbeEdited;
    cncProbeDef m_editing;
};
