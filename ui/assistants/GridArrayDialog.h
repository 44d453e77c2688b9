#pragma once

#include "core/Rect2.h"
#include "editor/ShapeToolDialogs.h"
#include "shapes/ArrayParams.h"
#include "shapes/Shape.h"

#include <QDialog>

#include <memory>

class AssistantHost;
class ArrayShape;
class QShowEvent;

namespace Ui {
class GridArrayDialog;
}

// "Create Grid Array": repeats the selection in columns and rows and keeps
// the result live on the page while the settings change. In virtual mode
// the result is one array shape drawing its cells through transforms; in
// real mode every cell but the first is a real copy on the page. It pushes
// no undo steps: when it closes the main window commits or rolls back what
// it reports through GridArrayToolDialog.
class GridArrayDialog : public QDialog, public GridArrayToolDialog
{
    Q_OBJECT

public:
    GridArrayDialog(AssistantHost& host, QWidget* parent, bool startVirtual, ArrayShape* edited);
    ~GridArrayDialog() override;

    bool Editing() const override { return editing; }
    bool Virtual() const override { return virtualMode; }
    ArrayShape* Array() const override { return workingArray; }
    ArrayShape* EditedArray() const override { return editedArray; }
    ArrayParams OpeningParameters() const override;
    // The sources still in the project: one deleted while the dialog was
    // open is not selected or grouped with the copies.
    QList<Shape*> Sources() const override;
    QList<Shape*>& Copies() override { return preview.MaterializedCopies; }
    void ClearPreview() override { on_GridArrayDialog_cancelled(); }
    void ReleaseLink() override;
    void ReleaseArray() override;

    // The owner's operations, once it has taken the result or rolled it back.
    void releaseWorkingArray(bool removeFromPage);
    void discardWorkingArray();
    void cancelAndDiscard();
    // Takes the live result off the page (and out of the working array).
    void on_GridArrayDialog_cancelled();

    // Offered only where copies can carry operations; set before showing.
    bool showCopyOperations = false;
    ShapeCopyCallback* operationRegistry = nullptr;

    ArrayShape* editedArray = nullptr;
    ArrayShape* workingArray = nullptr;
    // The real mode's record: its copies are the live copies on the page.
    ArrayParams preview;
    ArrayParams* settings = nullptr;
    ArrayParams savedSettings;
    bool editing = false;
    bool virtualMode = false;

public slots:
    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_GridArrayDialog_accepted() { }
    void on_sbCols_valueChanged(int);
    void on_sbTotalWidth_valueChanged(double);
    void on_sbColSpacing_valueChanged(double);
    void on_rbColSpaceCenters_clicked(bool isEnabled);
    void on_rbColSpaceEdges_clicked(bool isEnabled);
    void on_cbColReverse_clicked(bool);
    void on_cbColMirrorAltsX_clicked(bool);
    void on_cbColMirrorAltsY_clicked(bool);
    void on_sbRows_valueChanged(int);
    void on_sbTotalHeight_valueChanged(double);
    void on_sbRowSpacing_valueChanged(double);
    void on_rbRowSpaceCenters_clicked(bool isEnabled);
    void on_rbRowSpaceEdges_clicked(bool isEnabled);
    void on_cbRowReverse_clicked(bool);
    void on_cbRowMirrorAltsX_clicked(bool);
    void on_cbRowMirrorAltsY_clicked(bool);
    void on_sbColShift_valueChanged(double);
    void on_sbRowShift_valueChanged(double);
    void on_cbIncVariableText_clicked(bool checked);
    void on_sbVariableInc_valueChanged(int);
    void on_cbCopyOperations_clicked(bool);
    void on_cbVirtualArray_clicked(bool);
    void on_cbColShiftHalf_stateChanged(int state);
    void on_cbRowShiftHalf_stateChanged(int state);
    void on_cbRandomOrientation_stateChanged(int state);
    void on_sbRandomSeed_valueChanged(int);

private:
    void prepare(bool initControls);
    void updateResult();
    void fitCountsToTotals();
    void setColumnSpacingMode(bool centres);
    void setRowSpacingMode(bool centres);
    void removeFromPage(Shape* shape);
    float scale() const;

    AssistantHost& host;
    std::unique_ptr<Ui::GridArrayDialog> ui;
    // The flag the user cannot see in virtual mode, as the edited array had it.
    bool savedCopyOperations = true;
    bool updating = false;
    bool totalsFollow = true;
    Rect2 sourceBounds;
    int rowModeShown = 0;
    int columnModeShown = 0;
};
