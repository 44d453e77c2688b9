#pragma once

#include "editor/previewtools/TroubleshooterPanel.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>

class CutSetting;
class QListWidgetItem;
class TroubleshooterDialog;
class TroubleShooterTool;

namespace Ui {
class TroubleshooterDialog;
}

// Turns the Left and Right keys of the operation list into problem steps
// instead of selection moves.
class TroubleArrowKeyHandler : public QObject
{
public:
    explicit TroubleArrowKeyHandler(TroubleshooterDialog* owner);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TroubleshooterDialog* owner;
};

// The panel of the design view's troubleshooting mode: the operations whose
// shapes have problems, the counts of the one picked with a legend, and
// buttons, arrow keys and a zoom setting that step the troubleshooter tool
// from problem to problem. Finishing it stores its position and sends the
// design view back to the selection tool.
class TroubleshooterDialog : public QDialog, public TroubleshooterPanel
{
    Q_OBJECT

public:
    explicit TroubleshooterDialog(QWidget* parent = nullptr);
    ~TroubleshooterDialog() override;

    void SetOperations(const QList<CutSetting*>& operations) override;
    void SetCounts(int selfIntersections, int intersections, int openEnds) override;
    void SetTool(TroubleShooterTool* tool) override;
    void SelectOperationItem(QListWidgetItem* item);

    CutSetting* CurrentOperation() const { return currentOperation; }
    float FocusExtent() const { return focusExtent; }
    TroubleShooterTool* Tool() const;

    // The zoom slider's positions 1 to 9 as minimum focus extents.
    static float ExtentForZoom(int position);
    // The values that outlive the dialog for the rest of the run.
    static int RememberedZoom();
    static CutSetting* RememberedOperation();
    static void ResetRemembered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_lwOperations_itemSelectionChanged();
    void on_lwOperations_itemClicked(QListWidgetItem* item);
    void on_TroubleshooterDialog_finished(int result);
    void on_pbNextIssue_clicked();
    void on_pbPrevIssue_clicked();
    void on_hsZoomLevel_valueChanged(int value);

private:
    CutSetting* OperationOf(QListWidgetItem* item) const;
    void StorePosition() const;

    CutSetting* currentOperation = nullptr;
    bool firstShow = true;
    QList<CutSetting*> problemOperations;
    std::unique_ptr<Ui::TroubleshooterDialog> ui;
    float focusExtent = 5.0f;
    QPointer<TroubleShooterTool> tool;
    TroubleArrowKeyHandler* keyHandler = nullptr;
};
