#pragma once

#include "core/AxisPosition.h"

#include <QObject>
#include <QString>

// The one meeting point of the REST servers and the program. The servers run
// on threads of their own; a request that needs the main window is emitted
// here on the GUI thread, and the window answers an import or open with
// fileImportCompleted.
class RestBridge : public QObject
{
    Q_OBJECT
public:
    explicit RestBridge(QObject* parent = nullptr);
    ~RestBridge() override;

signals:
    // origin: one of the nine anchor names ("top-left" ... "bottom-right"),
    // empty for the centre.
    void importFileFromRest(const QString& filePath, bool groupShapes, const ToolPosition& position,
                            const QString& origin);
    void openFileFromRest(const QString& filePath);
    void startJobFromRest();
    // The window's answer to an import or open request; error is empty on success.
    void fileImportCompleted(bool success, const QString& error);
};
