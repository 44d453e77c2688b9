#include "machine/widgets/MachineMessageBoxes.h"

#include "app/widgets/MessageBoxes.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCProbeLibraryDialog.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace {

// Runs its function once the modal window it watches is hidden or gone.
class AfterModal : public QObject
{
public:
    AfterModal(QWidget* modal, std::function<void()> then)
        : QObject(modal)
        , then(std::move(then))
    {
        modal->installEventFilter(this);
    }
    ~AfterModal() override
    {
        // Gone with the window: its owner deletes the watcher last.
        if (then) QTimer::singleShot(0, qApp, then);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && then) {
            // Looked at again once the window's own closing is over.
            QTimer::singleShot(0, qApp, std::exchange(then, nullptr));
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then;
};

// A result that comes when the machine's work ends may come while another
// modal box waits for the user (the question at Exit): opened over it, it
// would take the click meant for that one. It waits until no modal box is
// open, and is dropped when the window closed meanwhile.
void ShowWhenNoOtherBox(const QPointer<QWidget>& owner, const std::function<void()>& show)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        show();
        return;
    }
    new AfterModal(modal, [owner, show, hadOwner = !owner.isNull()] {
        if (hadOwner && (!owner || !owner->isVisible())) return;
        ShowWhenNoOtherBox(owner, show);
    });
}

} // namespace

void UseMessageBoxes(Core_MachineControl& control, QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    control.showCritical = [owner](const QString& title, const QString& text) {
        ShowCritical(title, text, false, false, owner.data());
    };
    control.showWarning = [owner](const QString& title, const QString& text) {
        ShowWarning(title, text, false, false, owner.data());
    };
    control.showLateCritical = [owner](const QString& title, const QString& text) {
        ShowWhenNoOtherBox(
            owner, [owner, title, text] { ShowCritical(title, text, false, false, owner.data()); });
    };
    control.probeLibraryEditor = [](QWidget* dialogParent) { return EditDeviceProbes(dialogParent); };
}
