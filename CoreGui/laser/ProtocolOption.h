#pragma once

#include <QStringList>
#include <QVariantList>

// One entry of a protocol's option table; the settings pages build a widget per entry.
struct ProtocolOption
{
    int ApplicationKind = 255;
    QString Name;
    int ValueKind = 0;
    QStringList EnabledBy;
    QString Label;
    QString ToolTip;
    int Type = 0;
    QStringList ChoiceLabels;
    QVariantList ChoiceValues;
    int Unread = 0;
    QString AllowedChars;
    int MaxLength = 1024;
    QString Group;
    float Minimum = 0;
    float Maximum = 100;
    float Step = 1;
    int Decimals = 2;
    int UnitsMode = 0;
};
