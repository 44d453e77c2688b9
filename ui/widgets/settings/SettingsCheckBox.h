#pragma once

#include <QCheckBox>

// The check box of Bool settings rows: a rounded box drawn in the theme's
// brand colour with a tick, brighter under the mouse.
class SettingsCheckBox : public QCheckBox
{
public:
    explicit SettingsCheckBox(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
