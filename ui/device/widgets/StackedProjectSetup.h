#pragma once

#include "app/widgets/GivesWayToFiles.h"
#include "ui/device/widgets/ProjectSetupFields.h"

#include <QDialog>

#include <memory>

class QMovie;
class UserDeviceDef;
namespace Ui {
class StackedProjectSetup;
}

// The step-by-step project setup for beginners: the same workpiece values as
// the project setup dialog, one topic a page, with Back and Next. It edits
// the project-level setup only and writes it without an undo step; pages
// with setups of their own keep them. New-project mode (editMode false)
// makes a new project on OK.
//
// Closes with 0 (cancelled, always after a confirmation), 1 (accepted, or a
// file opened instead) or 2 (switch to the project setup dialog). The set-up
// of a new project gives way to a file a second start hands over, as to its
// own Open Project.
class StackedProjectSetup : public QDialog, public GivesWayToFiles
{
    Q_OBJECT

public:
    explicit StackedProjectSetup(QWidget* parent = nullptr, bool editMode = false);
    ~StackedProjectSetup() override;

    void SetUnits(int unitsIndex);
    void SetUnitSuffix(int unitsIndex);
    void StartAnimations();
    // The selected machine, null when the list has no current entry.
    UserDeviceDef* SelectedDevice() const;

    bool GivesWay() const override { return !editMode; }
    void OpenInstead(const std::function<bool()>& open) override;

public slots:
    void reject() override;
    void on_pbNext_clicked();
    void on_pbBack_clicked();
    void on_pbOk_clicked();
    void on_openFileButton_clicked();
    void on_cbUnits_currentIndexChanged(int index);
    void on_cbProjectOrigin_currentIndexChanged(int index);
    void on_cbZZero_currentIndexChanged(int index);
    void on_chkFastRetractEnable_stateChanged(int arg1);
    void on_advanceModeButton_clicked();
    void on_cbDevice_currentIndexChanged(int);

private:
    ProjectSetupFields Fields() const;

    std::unique_ptr<Ui::StackedProjectSetup> ui;
    bool editMode = false;
    bool firstLoad = true;
    int deviceRowAtOpen = -1;
    QMovie* animations[3] = {};
    ProjectSetupPictures pictures;
};
