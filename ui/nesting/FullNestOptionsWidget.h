#pragma once

#include "nesting/FullNestOptions.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class FullNestOptionsWidget;
}

// Page 1 of the nesting wizard: shows a FullNestOptions record, reads it back,
// hides the advanced choices in Simple mode and keeps dependent controls
// enabled or disabled. Never touches the preferences itself.
class FullNestOptionsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FullNestOptionsWidget(QWidget* parent = nullptr);
    ~FullNestOptionsWidget() override;

    // The rotation steps offered everywhere in the wizard, coarsest last.
    static const QList<double>& RotationSteps();
    // "No rotation" for 0 or less, else "Every %1°".
    static QString RotationStepLabel(double step);
    // The index of the step nearest to the angle; the earlier one of a tie.
    static int NearestRotationStep(double degrees);

    void setOptions(const FullNestOptions& options);
    // Every control read into a record of defaults; the output stays 0.
    FullNestOptions options() const;
    void setSimpleMode(bool simple);
    bool simpleMode() const { return m_simple; }

public slots:
    void updateEnabled();

private:
    std::unique_ptr<Ui::FullNestOptionsWidget> ui;
    bool m_simple = false;
};
