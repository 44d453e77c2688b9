#pragma once

#include "cnc/cncToolDef.h"
#include "ui/operations/InlayAssistantBuild.h"
#include "ui/operations/widgets/OperationToolPicker.h"

#include <QWizard>

#include <memory>

class QLabel;

namespace Ui {
class VCarveInlayWizard;
}

// The four pages that collect the choices, tools and values of a V-carved
// inlay; accepting stores them into the choices it derives from. It creates
// nothing itself: the operations list builds the work from choices().
class VCarveInlayWizard : public QWizard, public InlayAssistantChoices
{
    Q_OBJECT

public:
    explicit VCarveInlayWizard(QWidget* parent = nullptr);
    ~VCarveInlayWizard() override;

    void accept() override;
    int nextId() const override;
    void initializePage(int id) override;

    // The choices as one record, for building the work.
    InlayAssistantChoices choices() const;
    // The summary of the last page as HTML.
    QString SummaryHtml() const;

    // The tool library dialog the pickers run; a test replaces it.
    ToolPicker toolPicker = PickToolFromLibrary;

    std::unique_ptr<Ui::VCarveInlayWizard> ui;

public slots:
    void on_pbSelectTool_clicked();
    void on_pbClear_SelectTool_clicked();
    void on_pbCutout_SelectTool_clicked();

private:
    struct ToolLabels
    {
        QLabel* name = nullptr;
        QLabel* nameLabel = nullptr;
        QLabel* diameter = nullptr;
        QLabel* length = nullptr;
        QLabel* flutes = nullptr;
        QLabel* picture = nullptr;
    };
    // False when the user cancelled or the chosen tool could not be found.
    bool PickTool(int operationType, cncToolDef& tool, bool& hasTool, const ToolLabels& labels);
    void UpdateNextButton();
    void UpdatePlugNextButton();
    void SetupFields();
};
