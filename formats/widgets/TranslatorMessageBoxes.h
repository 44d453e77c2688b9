#pragma once

#include "formats/registry/TranslatorReporter.h"

class QWidget;

// The application's face of the translators: their messages as the
// program's critical and warning message boxes.
class TranslatorMessageBoxes : public TranslatorReporter
{
public:
    // parent: the main window; null uses the published main window widget.
    explicit TranslatorMessageBoxes(QWidget* parent = nullptr);

    void ShowCritical(const QString& title, const QString& text) override;
    void ShowWarning(const QString& title, const QString& text) override;

private:
    QWidget* parent;
};
