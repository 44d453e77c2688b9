#pragma once

// Answers the modal dialogs that the code under test opens with exec(), one
// handler per dialog in the order they appear.

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class ModalScript : public QObject
{
public:
    explicit ModalScript(QList<std::function<void(QWidget*)>> steps)
        : steps(std::move(steps))
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == last || this->steps.isEmpty()) return;
            last = modal;
            seen << modal->windowTitle();
            this->steps.takeFirst()(modal);
        });
        timer.start();
    }

    QList<std::function<void(QWidget*)>> steps;
    QStringList seen;
    QWidget* last = nullptr;
    QTimer timer;
};
