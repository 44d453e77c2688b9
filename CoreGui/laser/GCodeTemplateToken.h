#pragma once

#include <QByteArray>
#include <QString>

// One parsed item of a command block.
struct GCodeTemplateToken
{
    bool optional = false;
    bool hasVariable = false;
    bool isMode = false;
    bool conditionalLine = false;
    bool isLineBreak = false;
    bool isComment = false;
    int line = -1;
    int mode = 0;
    int commandId = 0;
    QString variableName;
    int variableId = 20;
    // Text to write; "%1" marks where the value or mode command goes.
    QByteArray pattern;
};
