#pragma once

#include "CoreGui/laser/GCodeTemplateToken.h"

#include <QList>

struct CompiledGCodeBlock
{
    QList<GCodeTemplateToken> tokens;
    QByteArray source;
    QByteArray defaultText;
    bool valid = false;
    QString error;
    // Number of lines the tokens span; sizes the table of dropped conditional lines.
    int lineCount = 0;
    bool hasConditionalLines = false;
};
