#pragma once

#include "CoreGui/laser/FirmwareDialogHooks.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// Stands in for a firmware box the window would show, which the protocol
// reaches only through the widget's slots.
class FakeBox : public QObject
{
    Q_OBJECT
public:
    bool hidden = false;
public slots:
    void hide() { hidden = true; }
};

// Installs itself as the firmware boxes' maker while it lives: each box
// made, and the user's hand on it.
struct FakeFirmwareBoxes
{
    struct Shown
    {
        QString title, text;
        int mode = -1;
        std::function<void(int)> finished;
        QPointer<FakeBox> box;
    };
    FakeFirmwareBoxes()
    {
        FirmwareDialogHooks::messageBoxMaker()
            = [this](const QString& title, const QString& text, int mode, std::function<void(int)> finished) {
                  auto* box = new FakeBox;
                  shown.append({ title, text, mode, std::move(finished), box });
                  return box;
              };
    }
    ~FakeFirmwareBoxes()
    {
        FirmwareDialogHooks::messageBoxMaker() = nullptr;
        for (const Shown& s : std::as_const(shown))
            delete s.box.data();
    }
    // The user presses a button of the last box shown (the box closes).
    void Answer(int answer)
    {
        Shown& last = shown.last();
        last.box->hidden = true;
        last.finished(answer);
    }
    bool Open() const { return !shown.isEmpty() && shown.last().box && !shown.last().box->hidden; }
    QList<Shown> shown;
};
