#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"
#include "editor/UITool.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QTimer>

class CutSetting;
class TroubleshooterPanel;

// One operation's shape problems, world millimetres.
struct OperationProblems
{
    QList<Point2> selfIntersections;
    QList<Point2> intersections;
    // First and last point of every open path, in that order.
    QList<Point2> openEnds;
    int problemCount = 0;
    // Around every problem point; the shapes' bounds when there is none.
    Rect2 problemBounds;
    Rect2 shapesBounds;
};

// The design-view tool that marks what spoils an operation's toolpaths:
// shapes crossing themselves, shapes of one operation crossing each other,
// and open shapes where closed ones are needed. The shapes are examined
// once, when the tool is made; the troubleshooter dialog then picks an
// operation and steps from problem to problem while the view zooms to each.
// The markers blink every 500 ms. The mouse is ignored; selection commands,
// undo and redo stay available.
class TroubleShooterTool : public UITool
{
    Q_DECLARE_TR_FUNCTIONS(TroubleShooterTool)

public:
    explicit TroubleShooterTool(ToolView* view);
    ~TroubleShooterTool() override;

    void MousePress(const Point2&) override { }
    void ModifiersChanged() override { }
    void MouseMove(const Point2&) override { ModifiersChanged(); }
    void MouseRelease(const Point2&) override { }
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override { return "Troubleshooter"; }

    // Hands the dialog the operations with problems and itself.
    void SetDialog(TroubleshooterPanel* dialog);
    TroubleshooterPanel* Dialog() const { return dialog; }
    // Null picks nothing: an empty record, counts 0, 0, 0.
    void SetCurrentOperation(CutSetting* operation);
    void NextProblem();
    void PreviousProblem();
    // Zooms to the current problem, the operation's problems or shapes, or
    // the middle of the stock, at least minimumFocusExtent wide and high.
    void FocusCurrent();
    // The box FocusCurrent shows.
    Rect2 FocusBox() const;

    // Examines one operation; true when it has a problem.
    static bool AnalyseOperation(CutSetting* operation, OperationProblems& problems);

    const QList<CutSetting*>& ProblemOperations() const { return problemOperations; }
    const OperationProblems& CurrentRecord() const { return current; }
    CutSetting* CurrentOperation() const { return currentOperation; }
    int CurrentIndex() const { return currentIndex; }
    bool BlinkOn() const { return blink; }

    float minimumFocusExtent = 2.0f;

private:
    void FindProblems();

    QList<CutSetting*> problemOperations;
    QHash<CutSetting*, OperationProblems> problemsByOperation;
    CutSetting* currentOperation = nullptr;
    OperationProblems current;
    int currentIndex = -1;
    TroubleshooterPanel* dialog = nullptr;
    QTimer blinkTimer;
    bool blink = false;
};
