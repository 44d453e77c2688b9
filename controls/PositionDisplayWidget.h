#pragma once

#include <QWidget>

#include <array>
#include <optional>

class QLabel;

// One titled X/Y/Z readout of the machine panel. It shows what it is given,
// in the control-panel units; an axis that was never given a value reads
// "--". Once an axis has a value it keeps it: updates without that axis leave
// it on display.
class PositionDisplayWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PositionDisplayWidget(const QString& title = QString(), QWidget* parent = nullptr);

    void setTitle(const QString& text);
    // Millimetres; an absent coordinate leaves that axis as it was.
    void setPosition(std::optional<float> x, std::optional<float> y, std::optional<float> z);
    // Styles and texts again, for a change of units or theme.
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QLabel* axisLabel(int axis) const { return m_axes.at(axis).label; }

private:
    struct Axis
    {
        QLabel* label = nullptr;
        float value = 0.0f;
        bool set = false;
    };

    QLabel* m_title = nullptr;
    std::array<Axis, 3> m_axes;
};
