#include "formats/registry/Translator.h"

#include "formats/registry/TranslatorReporter.h"

#include <QDebug>

namespace {
TranslatorReporter* defaultReporter = nullptr;
} // namespace

void SetDefaultTranslatorReporter(TranslatorReporter* reporter)
{
    defaultReporter = reporter;
}

TranslatorReporter* DefaultTranslatorReporter()
{
    return defaultReporter;
}

Translator::~Translator() = default;

Shape* Translator::Import(const char* data, size_t size)
{
    (void)data;
    (void)size;
    return nullptr;
}

bool Translator::Export(const QList<Shape*>& shapes, QIODevice* device)
{
    (void)shapes;
    (void)device;
    return false;
}

void Translator::ReportCritical(const QString& title, const QString& text) const
{
    if (TranslatorReporter* r = reporter ? reporter : defaultReporter)
        r->ShowCritical(title, text);
    else
        qWarning().noquote() << title << ":" << text;
}

void Translator::ReportWarning(const QString& title, const QString& text) const
{
    if (TranslatorReporter* r = reporter ? reporter : defaultReporter)
        r->ShowWarning(title, text);
    else
        qWarning().noquote() << title << ":" << text;
}

bool Translator::ReportProgress(int32_t done, int32_t total) const
{
    return !progressCallback || progressCallback(done, total);
}
