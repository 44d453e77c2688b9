#pragma once

#include <QList>
#include <QStringList>

// Which other kind may join an operation's chain, and how.
struct LinkRule
{
    int otherType = -1;
    bool allowMultiple = false;
    bool prepend = false;
    bool sortByTool = false;
    bool shareShapes = false;
    QStringList sharedProperties;
};

using LinkRuleSet = QList<LinkRule>;
