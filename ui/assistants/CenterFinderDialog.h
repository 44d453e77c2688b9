#pragma once

#include "core/Point2.h"

#include <QDialog>

#include <memory>

class Protocol;

namespace Ui {
class CenterFinderDialog;
}

// Finds the centre of a round feature on the bed: the user moves the tool to
// three points on its edge and records each; the dialog computes the centre
// through them, can jog there and can add the circle as a guide shape.
class CenterFinderDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CenterFinderDialog(QWidget* parent = nullptr);
    ~CenterFinderDialog() override;

    struct Reading
    {
        float x = 0.0f;
        float y = 0.0f;
        bool valid = false;
    };

    // The protocol positions are read through; the opener sets it.
    Protocol* pLaserComm = nullptr;

    const Reading& Point(int index) const { return points[index]; }
    const Point2& Center() const { return center; }
    int CurrentPage() const;

public slots:
    void Reset();
    void SetTargetA(Protocol* pLaserComm);
    void SetTargetB(Protocol* pLaserComm);
    void SetTargetC(Protocol* pLaserComm);
    void on_pbSetFirst_clicked();
    void on_pbSetSecond_clicked();
    void on_pbSetThird_clicked();
    void ComputeCenter();
    void on_pbReset_clicked();
    void on_pbJogToCenter_clicked();
    void on_buttonBox_accepted();

private:
    // Reads one point; false when the query failed.
    bool ReadPoint(Protocol* protocol, Reading& point);
    // Separation from the previous point, into its flag.
    void CheckSeparation(const Reading& previous, const Reading& point, bool& flag, float& distance);
    void ChoosePage();
    void ShowCommunicationFailure();
    void ShowSeparationFailure();

    std::unique_ptr<Ui::CenterFinderDialog> ui;
    Reading points[3];
    float distanceAB = 0.0f;
    float distanceBC = 0.0f;
    bool separationAB = true;
    bool separationBC = true;
    Point2 midAB;
    Point2 midBC;
    Point2 center;
};
