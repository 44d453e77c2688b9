#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class AssistantHost;
class PathShape;
class ShapeCloser;

namespace Ui {
class CloseShapesWidget;
}

// "Close Paths": closes the gaps of the selected open paths up to a distance
// chosen on a slider. Every change applies the closing to the project as
// the newest undo step "Close Shapes", after taking back the one before; OK
// keeps it, and any rejection (Cancel, Escape, the close button) takes it
// back.
class CloseShapesWidget : public QDialog
{
    Q_OBJECT

public:
    explicit CloseShapesWidget(AssistantHost& host, QWidget* parent = nullptr);
    ~CloseShapesWidget() override;

    // Millimetres: (slider × 0.05)², finer at the small end.
    static float Threshold(int slider);

    void updateResult();

    int Found() const { return found; }
    int Closed() const { return closed; }
    bool Applied() const { return applied; }

    void reject() override;

private slots:
    void on_hsTolerance_valueChanged(int value);
    void on_buttonBox_rejected();
    void on_rbMoveEndsTogether_clicked();
    void on_rbJoinWithLine_clicked();

private:
    void TakeBack();

    std::unique_ptr<Ui::CloseShapesWidget> ui;
    std::unique_ptr<ShapeCloser> closer;
    QList<PathShape*> openPaths;
    int found = 0;
    int closed = 0;
    bool applied = false;
};
