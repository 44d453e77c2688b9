#pragma once

#include "core/Point2.h"
#include "editor/shapetools/MeasureTool.h"

#include <QDialog>

#include <functional>
#include <memory>

class AssistantHost;
class Shape;

namespace Ui {
class MeasureToolDialog;
}

// "Measurement": the measure tool's readout of the shape under the pointer
// (size, area, perimeter, node counts) and of one segment of it or of a
// dragged line (ends, difference, length, angle, and the circle of an arc).
// Numbers follow the default locale, in millimetres or inches as the units
// button says; points are relative to the project origin. Closing it ends
// the measure mode.
class MeasureToolDialog : public QDialog, public MeasureDisplay
{
    Q_OBJECT

public:
    enum MeasureMode
    {
        None = 0,
        Shape = 1,
        Segment = 2,
        Points = 3,
    };

    explicit MeasureToolDialog(AssistantHost& host, QWidget* parent = nullptr);
    ~MeasureToolDialog() override;

    void SetShape(::Shape* shape);
    void SetSegment(::Shape* shape, int index);
    void SetPoints(const Point2& a, const Point2& b);
    void Refresh();

    // MeasureDisplay.
    void ShowLine(const Point2& start, const Point2& end) override { SetPoints(start, end); }
    void ShowSegment(::Shape* shape, int primitive) override { SetSegment(shape, primitive); }
    void ShowShape(::Shape* shape) override { SetShape(shape); }
    void CloseDisplay() override;

    // The length of a cubic Bezier by chords fine enough to stay within
    // 0.001 mm of the curve; a curve of no extent measures 0.
    static double ChordLength(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3);

    bool ShowsMillimetres() const { return metric; }
    int Mode() const { return mode; }

    // The modifiers read at the first show (Shift keeps the default place);
    // tests replace it.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_pbUnits_clicked();
    void on_MeasureToolDialog_finished(int result);

private:
    QString Number(double millimetres) const;
    QString Area(double squareMillimetres) const;
    QString PointText(const Point2& p) const;
    QString LengthText(double millimetres) const;
    QString UnitWord() const;
    QString AngleOf(const Point2& d) const;
    void ClearShapeRows();

    std::unique_ptr<Ui::MeasureToolDialog> ui;
    AssistantHost& host;
    bool metric = true;
    int decimals = 2;
    bool firstShow = true;
    bool finishing = false;
    MeasureMode mode = None;
    ::Shape* shape = nullptr;
    ::Shape* shownShape = nullptr;
    int segment = 0;
    Point2 pointA {};
    Point2 pointB {};
};
