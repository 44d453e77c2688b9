#pragma once

#include "formats/registry/ImportLayerMap.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

class ImportBudget;
class QIODevice;
class Shape;
class TranslatorReporter;

// One file format read as a whole into a new shape tree, or written from a
// list of shapes. A translator serves one operation: made by its factory (or
// directly), used for one Import or Export, then deleted by the caller.
class Translator
{
public:
    // Done and total in units of the format's own choosing; false stops the
    // import, which then frees what it built and returns null.
    using ProgressCallback = std::function<bool(int32_t done, int32_t total)>;

    Translator() = default;
    virtual ~Translator();
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    virtual QString GetDescription() const = 0;
    // The whole file, valid until the call returns. A new tree (as a rule a
    // group) in document millimetres that the caller owns, or null when
    // nothing was imported.
    virtual Shape* Import(const char* data, size_t size);
    // The device is open for writing; the caller keeps the shapes and
    // closes the device. True when the file was written.
    virtual bool Export(const QList<Shape*>& shapes, QIODevice* device);

    void setProgressCallback(ProgressCallback callback) { progressCallback = std::move(callback); }
    // Not owned; null falls back on the default reporter, then the log.
    void setReporter(TranslatorReporter* reporter) { this->reporter = reporter; }
    // The reporter set (null: the default); nested imports pass it on.
    TranslatorReporter* Reporter() const { return reporter; }
    // The budget of the import running now (null outside one, and for the
    // readers that keep bounds of their own); a reader hands it to the
    // readers it gives parts of its file (ImportBudget.h).
    ImportBudget* Budget() const { return budget; }
    void setBudget(ImportBudget* budget) { this->budget = budget; }

    ImportLayerMap layerMap;
    ProgressCallback progressCallback;
    // The full path of the imported file; empty for clipboard data.
    QString filePath;

protected:
    // A message for the user: through the reporter, else into the log.
    void ReportCritical(const QString& title, const QString& text) const;
    // The file came in, but without some of its content.
    void ReportWarning(const QString& title, const QString& text) const;
    // Asks the progress callback, when there is one; false means stop.
    bool ReportProgress(int32_t done, int32_t total) const;

private:
    friend class ImportBudgetScope;
    TranslatorReporter* reporter = nullptr;
    ImportBudget* budget = nullptr;
};
