#pragma once

#include "app/widgets/GivesWayToFiles.h"
#include "ui/device/widgets/ProjectSetupFields.h"
#include "ui/device/widgets/ProjectSetupRules.h"

#include <QDialog>
#include <QList>

#include <memory>

class QListWidgetItem;
class QMenu;
class QNumEntry;
class UserDeviceDef;
namespace Ui {
class ProjectSetup;
}

// The project setup dialog: the stock, origin, Z zero, units, machine and
// clearance heights of a project. In new-project mode (editMode false) it
// also offers the recent projects and templates, and OK makes a new project
// from the form, starting from the chosen machine's own project defaults.
// In edit mode it lists the project's pages, each of which may override the
// project's stock; OK applies everything as one undo step.
//
// Nothing reaches the project, the devices or the preferences before OK.
// The dialog closes with 0 (cancelled), 1 (accepted, or a file opened
// instead) or 2 (switch to the step-by-step setup). The set-up of a new
// project gives way to a file a second start hands over, as to its own Open
// Project.
class ProjectSetup : public QDialog, public GivesWayToFiles
{
    Q_OBJECT

public:
    explicit ProjectSetup(QWidget* parent = nullptr, bool editMode = false);
    ~ProjectSetup() override;

    // Restricts an edit dialog to the current page: no recent lists and no
    // switch to the other dialog, the current page's row selected.
    void ShowPageSetup();

    bool GivesWay() const override { return !editMode; }
    void OpenInstead(const std::function<bool()>& open) override;

    void LoadFromProject();
    void FillPageList();
    // The page the form shows, -1 for the project defaults or when the
    // dialog lists no pages.
    int CurrentPageIndex() const;
    PageSetup EffectiveSetup(int page) const;
    PageSetup ReadForm() const;
    void ShowValues(int page);
    void StoreValues(int page);
    void ApplyToProject();
    void ApplyWithUndo();
    void SetUnits(int unitsIndex);
    void SetUnitSuffix(int unitsIndex);

    const PageSetup& ProjectDefaults() const { return projectDefaults; }
    const QList<PageSetupEntry>& PageEntries() const { return pageEntries; }
    // The selected machine, null when the list has no current entry.
    UserDeviceDef* SelectedDevice() const;
    // The page list's context menu, as built for a page row; null when it
    // would not open there. The caller owns it.
    QMenu* MakePageMenu(int row);
    // Whether the field's millimetre value differs from a millimetre value by
    // more than half the field's last shown digit (in inches when shown so).
    static bool DiffersFromField(QNumEntry* field, float value, bool inches);

public slots:
    void reject() override;
    void setupControls();
    void on_cbUnits_currentIndexChanged(int index);
    void on_buttonBox_accepted();
    void on_openFileButton_clicked();
    void on_lwRecents_itemDoubleClicked(QListWidgetItem* item);
    void on_lwTemplates_itemDoubleClicked(QListWidgetItem* item);
    void on_cbFastRetract_stateChanged(int arg1);
    void on_cbProjectOrigin_currentIndexChanged(int index);
    void on_cbZZero_currentIndexChanged(int index);
    void on_simpleModeButton_clicked();
    void on_cbDevice_currentIndexChanged(int index);
    void on_lwPages_currentRowChanged(int currentRow);
    void on_lwPages_customContextMenuRequested(const QPoint& pos);
    void on_pbResetAllPages_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ProjectSetupFields Fields() const;
    bool PageNeedsOverride(const PageSetup& values, const PageSetup& inherited) const;
    void ResetPageToDefaults(int page);
    void ClearPageOverride(int page);
    void RefillAndSelect(int row);
    void OpenRecent(QListWidgetItem* item);

    std::unique_ptr<Ui::ProjectSetup> ui;
    bool editMode = false;
    bool openedFile = false;
    bool firstShow = true;
    bool pagesInUse = false;
    int previousRow = -1;
    PageSetup projectDefaults;
    QList<PageSetupEntry> pageEntries;
    PageSetup shownValues;
    ProjectSetupPictures pictures;
};
