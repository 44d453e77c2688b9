#pragma once

#include <QObject>

class QWidget;

// Keeps one widget disabled for as long as it lives, whatever other code
// enables it. The guard is a child of the widget, so it goes with it.
class KeepWidgetDisabled : public QObject
{
public:
    explicit KeepWidgetDisabled(QWidget* widget);
    ~KeepWidgetDisabled() override;

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QWidget* guarded;
};
