#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

// An override percentage with five buttons asking for a change. The widget
// never talks to the machine: a button only emits its change code (2 for
// "+10%", 1 "+1%", 0 "Reset", -1 "-1%", -2 "-10%"), and the percentage
// shown is the one the owner reports back with setPercent.
class SpeedOverrideWidget : public QWidget
{
    Q_OBJECT

public:
    // Orientation 1 lays everything out in one row; any other value puts the
    // buttons in a column under the title, "+10%" at the top.
    explicit SpeedOverrideWidget(
        int orientation = 2, const QString& title = tr("Override"), QWidget* parent = nullptr);

    void setPercent(int value);
    // Also translates the Reset button again, for a change of language.
    void setTitle(const QString& text);
    void setButtonIconSize(const QSize& size);

    QLabel* titleLabel() const { return m_title; }
    QLabel* percentLabel() const { return m_percent; }
    // The button of a change code, -2 to 2.
    QPushButton* button(int code) const { return m_buttons.at(code + 2); }

signals:
    void overrideRequested(int code);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_percent = nullptr;
    std::array<QPushButton*, 5> m_buttons {}; // by code + 2
};
