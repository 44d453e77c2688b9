#include "mainwindow/window/ModelessTools.h"

#include "app/DebugLog.h"

#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace {

// Tells when a modeless tool that is not a dialog closes.
class CloseWatcher : public QObject
{
public:
    CloseWatcher(QWidget* watched, std::function<void()> closed)
        : QObject(watched)
        , closed(std::move(closed))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && closed) {
            // Once only: the window deletes the tool afterwards.
            const auto call = std::move(closed);
            closed = nullptr;
            call();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> closed;
};

} // namespace

ModelessTools::ModelessTools(QWidget& window)
    : window(window)
{
}

void ModelessTools::Open(
    QWidget* dialog, const QList<QWidget*>& allowed, std::function<void(int result)> closed)
{
    if (!dialog) return;
    if (dialog == tool) {
        dialog->raise();
        return;
    }
    // One tool at a time: the open one closes first, so that its callback
    // restores what it changed before the next tool starts.
    CloseOpen();
    tool = dialog;
    this->closed = std::move(closed);
    if (auto* box = qobject_cast<QDialog*>(dialog))
        connect(box, &QDialog::finished, this, [this](int result) { Closed(result); });
    else
        new CloseWatcher(dialog, [this] { Closed(QDialog::Rejected); });

    disabled = DisableChildrenExcept(window, QList<QWidget*>(allowed) << dialog);
    dialog->show();
}

void ModelessTools::CloseOpen()
{
    if (!tool) return;
    if (auto* open = qobject_cast<QDialog*>(tool.data()))
        open->done(QDialog::Rejected);
    else
        Closed(QDialog::Rejected);
}

void ModelessTools::Closed(int result)
{
    if (!tool) return;
    if (DebugLogEnabled) qDebug() << "Modeless Closed" << result;
    QWidget* gone = tool.data();
    // Nothing the tool sends reaches the window any more.
    gone->disconnect(&window);
    gone->disconnect(this);
    const auto callback = std::move(closed);
    closed = nullptr;
    tool = nullptr;
    EnableAgain(disabled);
    if (callback) callback(result);
    gone->deleteLater();
}

void ModelessTools::Discard()
{
    // The tool goes first: its callback may still reach the window.
    if (tool) delete tool.data();
    closed = nullptr;
}

void ModelessTools::SetUsable(QWidget* child, bool usable)
{
    if (!tool || !child) return;
    for (const QPointer<QWidget>& made : std::as_const(disabled))
        if (made == child) {
            child->setEnabled(usable);
            return;
        }
}

QList<QPointer<QWidget>> ModelessTools::DisableChildrenExcept(QWidget& window, const QList<QWidget*>& kept)
{
    // Children disabled for other reasons stay as they are, now and after.
    QList<QPointer<QWidget>> made;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (kept.contains(child) || child->testAttribute(Qt::WA_Disabled)) continue;
        child->setEnabled(false);
        made.append(child);
    }
    return made;
}

void ModelessTools::EnableAgain(QList<QPointer<QWidget>>& disabled)
{
    for (const QPointer<QWidget>& child : std::as_const(disabled))
        if (child) child->setEnabled(true);
    disabled.clear();
}
