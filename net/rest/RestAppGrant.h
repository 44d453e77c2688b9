#pragma once

#include <QSet>
#include <QString>

// What an application server checks a token against: one authorised
// application's secret and the capability names it was granted.
struct RestAppGrant
{
    QString secret;
    QSet<QString> capabilities;
};
