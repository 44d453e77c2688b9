#pragma once

#include "core/Point2.h"
#include "editor/TabGenerator.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <memory>

class Shape;

namespace Ui {
class TabWizardDialog;
}

// Places holding tabs on the chosen shapes automatically, either a number
// per shape or at an even spacing with an optional minimum and maximum
// count, optionally leaving out shapes inside other shapes. Every change of
// a setting recomputes the tabs at once as a preview; Apply Tabs keeps them
// as one undo group, Cancel drops them. Either way each shape ends in
// automatic placement with the hand-placed tabs it had before. The settings
// are remembered per device.
class TabWizardDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TabWizardDialog(QWidget* parent = nullptr);
    ~TabWizardDialog() override;

    void SetShapes(const QList<Shape*>& list);
    const QList<Shape*>& Shapes() const { return shapes; }
    void done(int result) override;

    bool skipInner = false;
    bool useSpacing = true;
    bool limitMax = false;
    int tabCount = -1;
    int maxTabCount = -1;
    float tabSpacing = 50.0f;

private slots:
    void on_rbTabUseSpacing_clicked();
    void on_rbTabUseCount_clicked();
    void on_sbTabSpacing_valueChanged(double value);
    void on_sbTabCount_valueChanged(int value);
    void on_sbTabCountMax_valueChanged(int value);
    void on_cbTabsLimitMax_clicked();
    void on_cbSkipInner_clicked();
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    void LoadSettings();
    void SaveSettings() const;
    void UpdateControls();
    void ReadControls();
    void Regenerate();
    // Hand-placed tabs and placement mode back as they were before the wizard.
    void RestoreManualTabs(Shape* shape);
    // Cancel: every shape's tabs and placement mode as before the wizard.
    void GiveBackTabs();

    struct SavedTabs
    {
        QList<Point2> manual;
        bool manualMode = false;
    };

    std::unique_ptr<Ui::TabWizardDialog> ui;
    QList<Shape*> shapes;
    QHash<Shape*, SavedTabs> saved;
    TabGenerator generator;
    // Applied or cancelled: the shapes are settled and nothing is given back again.
    bool settled = false;
};
