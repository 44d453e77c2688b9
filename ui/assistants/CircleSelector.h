#pragma once

#include "editor/ShapeToolDialogs.h"

#include <QDialog>
#include <QList>

#include <memory>

class AssistantHost;
class QShowEvent;
class Shape;

namespace Ui {
class CircleSelector;
}

// "Select Circles": selects, live, the circles of the current page of one
// diameter or within a range. The sizes belong to the current device and
// are stored there on OK.
class CircleSelector : public QDialog, public CircleSelectorToolDialog
{
    Q_OBJECT

public:
    explicit CircleSelector(AssistantHost& host, QWidget* parent = nullptr);
    ~CircleSelector() override;

    QList<Shape*> PreviousSelection() const override { return previousSelection; }
    QList<Shape*> Matches() const override { return matches; }
    QList<Shape*> GroupedMatches() const override { return groupedMatches; }

    QList<Shape*> previousSelection;
    QList<Shape*> matches;
    QList<Shape*> groupedMatches;

private slots:
    void on_CircleSelector_accepted();
    void on_numMin_editingFinished();
    void on_numMax_editingFinished();
    void on_rbExact_clicked();
    void on_rbRange_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readControls();
    void updateLabels();
    void selectMatches();
    void ControlsChanged();

    AssistantHost& host;
    std::unique_ptr<Ui::CircleSelector> ui;
    float minDiameter = 5.0f;
    float maxDiameter = 10.0f;
    bool exactSize = true;
    float matchTolerance = 0.001f;
};
