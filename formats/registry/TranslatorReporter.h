#pragma once

#include <QString>

// Where a translator tells the user that a file could not be read, or that
// part of it was left out. The application shows a message box
// (formats_widgets); tests record the calls. Without any reporter the
// message goes to the log.
class TranslatorReporter
{
public:
    virtual void ShowCritical(const QString& title, const QString& text) = 0;
    virtual void ShowWarning(const QString& title, const QString& text) = 0;

protected:
    ~TranslatorReporter() = default;
};

// The reporter of translators that were given none; not owned, null for none.
void SetDefaultTranslatorReporter(TranslatorReporter* reporter);
TranslatorReporter* DefaultTranslatorReporter();
