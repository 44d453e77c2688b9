#pragma once

#include "formats/registry/TranslatorReporter.h"

#include <QList>
#include <QString>

class QWidget;

// The application's face of the translators: their messages as the
// program's critical and warning message boxes.
class TranslatorMessageBoxes : public TranslatorReporter
{
public:
    // parent: the main window; null uses the published main window widget.
    explicit TranslatorMessageBoxes(QWidget* parent = nullptr);
    // Shows what is still held.
    ~TranslatorMessageBoxes();
    TranslatorMessageBoxes(const TranslatorMessageBoxes&) = delete;
    TranslatorMessageBoxes& operator=(const TranslatorMessageBoxes&) = delete;

    void ShowCritical(const QString& title, const QString& text) override;
    void ShowWarning(const QString& title, const QString& text) override;

    // While an import shows its progress, its messages wait, so that no box
    // opens under or beside the progress window; Release shows them in
    // their order and shows later ones at once.
    void Hold();
    void Release();
    // Messages wait for Release.
    bool HasHeld() const { return !held.isEmpty(); }

private:
    struct Message
    {
        QString title;
        QString text;
        bool warning = false;
    };
    void Show(const Message& message) const;

    QWidget* parent;
    bool holding = false;
    QList<Message> held;
};
