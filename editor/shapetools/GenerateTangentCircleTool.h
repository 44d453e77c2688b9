#pragma once

#include "core/Point2.h"
#include "editor/UITool.h"

#include <QList>

#include <functional>

// One circle of the input or of the result.
struct TangentCircle
{
    Point2 centre {};
    float radius = 0.0f;
};

// Every circle tangent to all three, for the eight choices of touching each
// one from outside or inside, in that order; duplicates are kept. None when
// the three centres coincide.
QList<TangentCircle> ComputeTangentCircles(
    const TangentCircle& c1, const TangentCircle& c2, const TangentCircle& c3);

// Tool mode 27: offers the circles tangent to the three selected circles and
// saves the ones the user picks as ellipses, in one undo group named after
// the tool. A plain click picks one candidate and saves it; with Shift held
// clicks toggle candidates, and releasing Shift (or Return) saves them; a
// drag toggles the candidates whose circles meet the band, and a click away
// from them then saves. The tool does nothing while the selection fact that
// three circles are selected is false; when it finds no candidate, the
// design view returns to the selection tool at once.
class GenerateTangentCircleTool : public UITool
{
public:
    explicit GenerateTangentCircleTool(ToolView* view);
    ~GenerateTangentCircleTool() override;

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    void RightRelease(const Point2& point) override;
    bool AllowSelectionActions() override { return false; }
    bool KeyPress(QKeyEvent* event) override;
    bool KeyRelease(QKeyEvent* event) override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;
    // The history's name for the circles the tool saved; the design view
    // recognises a finished save by it.
    static QString SaveStepName();

    bool IsReady() const { return ready; }
    const QList<TangentCircle>& Candidates() const { return candidates; }
    const QList<int>& Picked() const { return picked; }
    int Hovered() const { return hover; }
    void ClearPicks() { picked.clear(); }

    // Shows the title and text when three circles have no tangent circle;
    // the main window sets a message box here. Without it the text goes to
    // the highlighted message.
    static std::function<void(const QString& title, const QString& text)> infoMessage;

private:
    bool Active() const;
    void Save();
    void Toggle(int index);

    bool ready = false;
    QList<TangentCircle> candidates;
    QList<int> picked;
    int hover = -1;
    bool pressed = false;
    bool adding = false;
    Point2 pressPoint {};
    Point2 dragPoint {};
};
