#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

// One window shown semi-modally over a main window: the main window's direct
// children are disabled except the kept ones until the shown window closes
// or is deleted; only those this disabled are enabled again.
class SemiModalWindow : public QObject
{
public:
    explicit SemiModalWindow(QWidget& window);

    // Shows the dialog unless one shows already (then nothing).
    void Show(QDialog* dialog, const QList<QWidget*>& kept);
    // The shown window has gone: the main window is usable again.
    void End();
    QWidget* Shown() const { return shown; }

private:
    QWidget& window;
    QPointer<QWidget> shown;
    // Still names the window while it is destroyed, when the guarded pointer
    // is already null.
    QObject* shownObject = nullptr;
    QList<QPointer<QWidget>> disabled;
};
