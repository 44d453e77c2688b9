#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QWidget;

// While the machine runs, a modal dialog or message box blocks the main
// window and with it the job panel. The bar keeps Pause, Resume and Stop at
// hand: over the modal window on top it shows a small tool window of its own,
// which that window carries and so leaves usable, with the panel's three
// buttons and the Pause and Stop keys. It goes when the modal window closes
// or the machine is done. Installed on the whole application.
class ModalJobBar : public QObject
{
public:
    struct Panel
    {
        // The job panel's buttons: the bar follows their enabled state and
        // lies over them while they show.
        QAbstractButton* pause = nullptr;
        QAbstractButton* resume = nullptr;
        QAbstractButton* stop = nullptr;
        std::function<void()> pauseJob;
        std::function<void()> resumeJob;
        std::function<void()> stopJob;
        QList<QKeySequence> pauseKeys;
        QList<QKeySequence> stopKeys;
        // Whether the machine runs (a job, or a move of its own).
        std::function<bool()> machineRuns;
    };

    ModalJobBar(Panel panel, QObject* parent);
    ~ModalJobBar() override;

    // Shows, moves or hides the bar for the modal window now on top.
    void Update();

    // The bar while it shows over a modal window, else null.
    QWidget* Bar() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build(QWidget* modal);
    void Place(QWidget* modal);

    Panel panel;
    QPointer<QWidget> bar;
    // The machine starts and stops without telling the bar: while a modal
    // window shows, it looks again now and then.
    QTimer poll;
};
