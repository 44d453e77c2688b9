#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// At most one modeless tool dialog over a window at a time. While it shows,
// the window's direct children are disabled except the allowed ones; only
// the children this disabled are enabled again when it closes, and a second
// tool closes the first (its callback runs) before it opens.
class ModelessTools : public QObject
{
public:
    explicit ModelessTools(QWidget& window);

    // Shows the dialog as the one tool; closed gets the dialog's result (a
    // tool that is not a dialog gives QDialog::Rejected on its close). The
    // open tool itself is only raised.
    void Open(QWidget* dialog, const QList<QWidget*>& allowed, std::function<void(int result)> closed);

    // Closes the open tool as rejected: its callback runs. Nothing without one.
    void CloseOpen();

    // The open tool has closed with the result: the window is enabled again,
    // the callback runs and the tool is deleted later.
    void Closed(int result);

    // The window comes apart: the tool goes at once, without its callback.
    void Discard();

    // While the tool shows, makes one of the children it disabled usable
    // again, or disables it once more; the others are left alone.
    void SetUsable(QWidget* child, bool usable);

    QWidget* Tool() const { return tool; }
    bool IsOpen() const { return tool != nullptr; }

    // Disables the window's direct children but the kept ones and those
    // already disabled; returns the ones it disabled, for EnableAgain.
    static QList<QPointer<QWidget>> DisableChildrenExcept(QWidget& window, const QList<QWidget*>& kept);
    static void EnableAgain(QList<QPointer<QWidget>>& disabled);

private:
    QWidget& window;
    QPointer<QWidget> tool;
    QList<QPointer<QWidget>> disabled;
    std::function<void(int)> closed;
};
