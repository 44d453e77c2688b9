#pragma once

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class AssistantHost;
class QAbstractButton;
class Shape;

namespace Ui {
class BooleanHelper;
}

// "Boolean Assistant": tries the four boolean operations on the two selected
// shapes A (first) and B (second) in the design itself. An operation is
// applied through the main window's boolean command as the newest undo step;
// choosing another first takes that step back, OK keeps the result as one
// undo group, and rejecting takes it back and restores the selection.
// Hovering a button previews it only for pairs small enough to redo at once.
class BooleanHelper : public QDialog
{
    Q_OBJECT

public:
    // Pairs with this many primitives or more preview on click only.
    static constexpr int HoverPrimitiveLimit = 1500;

    enum Mode
    {
        None = 0,
        Union = 1,
        Intersection = 2,
        AMinusB = 3,
        BMinusA = 4,
    };

    explicit BooleanHelper(AssistantHost& host, QWidget* parent = nullptr);
    ~BooleanHelper() override;

    int CurrentMode() const { return mode; }
    bool ResultApplied() const { return applied; }
    bool HoverPreviews() const { return hoverPreview; }

    // The modifiers read at the first show (Shift keeps the default place);
    // tests replace it.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;

public slots:
    void doUnion();
    void doUnion_hover();
    void doIntersection();
    void doIntersection_hover();
    void doDifference1();
    void doDifference1_hover();
    void doDifference2();
    void doDifference2_hover();
    void doReset();
    void doReset_hover();
    void on_BooleanHelper_rejected();
    void on_BooleanHelper_finished(int result);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Apply(Mode wanted, const QList<Shape*>& operands, int kind);
    void TakeBack();
    void ShowChecks();

    std::unique_ptr<Ui::BooleanHelper> ui;
    AssistantHost& host;
    QList<Shape*> startSelection;
    QList<Shape*> swapped;
    bool applied = false;
    Mode mode = None;
    bool hoverPreview = false;
    bool firstShow = true;
};
