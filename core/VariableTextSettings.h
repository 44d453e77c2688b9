#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The project's variable-text state: the CSV merge file with its rows and the
// counter that text shapes evaluate. One instance is shared by the project
// file, the variable-text dock, the text shapes and the job dispatch.
struct VariableTextSettings
{
    QString Filename;
    QList<QStringList> csvRows;
    qint32 csvErrorLine = 0;
    qint32 Current = 0;
    qint32 Start = 0;
    qint32 End = 999;
    qint32 Increment = 1;
    bool AutoAdvance = false;
};

extern VariableTextSettings GlobalVariableText;
