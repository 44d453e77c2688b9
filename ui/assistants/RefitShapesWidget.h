#pragma once

#include "geometry/PathRefit.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class RefitShapesWidget;
}

// The settings of the refit tool: a logarithmic tolerance slider and either
// a pre-smoothing width or a corner angle. The slider positions and the
// choice are remembered for the rest of the run. Changes are announced at
// once and then at most every 50 ms while they keep coming, always with one
// announcement after the last, so that the tool's preview keeps up with a
// drag without recomputing for every pixel of it.
class RefitShapesWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ThrottleMs = 50;

    explicit RefitShapesWidget(QWidget* parent = nullptr);
    ~RefitShapesWidget() override;

    RefitSettings options() const;
    void setResults(int sourcePoints, int sourceLines, int sourceCurves, int resultPoints, int resultLines,
        int resultCurves);

    // The remembered settings as a fresh program has them.
    static void ResetRemembered();

    std::unique_ptr<Ui::RefitShapesWidget> ui;

signals:
    void optionsChanged();

private slots:
    void onControlChanged();

private:
    void UpdateLabels();
    void TrailingEmission();

    QTimer throttle;
    bool pending = false;
};
