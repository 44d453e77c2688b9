#pragma once

#include "editor/ShapeToolDialogs.h"
#include "project/RadialArraySettings.h"

#include <QDialog>

#include <memory>

class AssistantHost;
class QShowEvent;

namespace Ui {
class RadialArrayDialog;
}

// "Circular Array": copies of the selection around a centre or along an
// arc, live on the page while the settings change. The copies are previews
// until the dialog is accepted, when the main window records them; any
// other end takes them off the page again.
class RadialArrayDialog : public QDialog, public RadialArrayToolDialog
{
    Q_OBJECT

public:
    explicit RadialArrayDialog(AssistantHost& host, QWidget* parent = nullptr);
    ~RadialArrayDialog() override;

    // The sources still in the project: one deleted while the dialog was
    // open is not selected again with the copies.
    QList<Shape*> OriginalSelection() const override;
    QList<Shape*>& Copies() override { return array.created; }

    RadialArraySettings array;

public slots:
    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_sbStart_valueChanged(double);
    void on_sbEnd_valueChanged(double arg1);
    void on_sbStep_valueChanged(double);
    void on_sbCopies_valueChanged(int);
    void on_sbCenterX_valueChanged(double);
    void on_sbCenterY_valueChanged(double);
    void on_cbUseLastSelected_clicked(bool);
    void on_cbRotateObjects_clicked(bool);
    void on_cbIncVariableText_stateChanged(int);
    void on_sbIncrementBy_valueChanged(int);
    void on_buttonBox_rejected();

private:
    void prepare();
    void updateResult();
    float scale() const;

    AssistantHost& host;
    std::unique_ptr<Ui::RadialArrayDialog> ui;
    bool updating = false;
    bool shownOnce = false;
};
