#pragma once

#include "editor/shapetools/RefitShapesPanel.h"

#include <QDialog>

#include <memory>

class RefitShapesWidget;

namespace Ui {
class RefitShapesDialog;
}

// The refit tool's modeless window: the settings panel with Apply and
// Close. The tool listens through the panel interface's callbacks; the Qt
// signals are there for anything else that wants to hear.
class RefitShapesDialog : public QDialog, public RefitShapesPanel
{
    Q_OBJECT

public:
    explicit RefitShapesDialog(QWidget* parent = nullptr);
    ~RefitShapesDialog() override;

    RefitShapesWidget* Panel() const;

    RefitSettings Options() const override;
    void ShowCounts(const RefitCounts& before, const RefitCounts& after) override;
    void ShowPanel() override;
    void Dispose() override;

signals:
    void applyRequested();

private:
    std::unique_ptr<Ui::RefitShapesDialog> ui;
};
