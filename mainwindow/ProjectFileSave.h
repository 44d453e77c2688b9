#pragma once

#include <QString>

#include <functional>

class QIODevice;

// Writes a project or template file so that a failed or killed save never
// breaks the file it replaces: the content goes to a new file beside the
// target named after it ("box_XXXXXX.qnpj", six generated characters), is
// flushed to disk and only then renamed over the target. Nothing is left
// beside the target afterwards, whatever the outcome.
class ProjectFileSave
{
public:
    enum Result { Written, CannotCreate, WriteFailed };

    // The template of the temporary name: folder, "/", base name, "_XXXXXX."
    // and the extension.
    static QString TemporaryTemplate(const QString& target);

    // fill writes the content and answers false when it could not. The file
    // keeps the permissions of the one it replaces.
    static Result Write(const QString& target, const std::function<bool(QIODevice&)>& fill,
                        QString* error = nullptr);
};
