#pragma once

#include "core/MinNode.h"

#include <QString>
#include <QStringList>

class Translator;

using TranslatorFactory = Translator* (*)();

// One format of the registry: its name, its extensions (lower case, no dot)
// and what it can do. An entry without a factory (one taken away with
// SetTranslatorFactory) is passed over by every lookup.
class TranslatorDescriptor : public MinNode
{
public:
    TranslatorDescriptor(const QString& description, const QStringList& extensions, bool canImport,
        bool canExport, TranslatorFactory factory);

    bool IsAvailable() const { return factory != nullptr; }

    QString description;
    QStringList extensions;
    bool canImport = false;
    bool canExport = false;
    TranslatorFactory factory = nullptr;
};
