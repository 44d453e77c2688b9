/*
 * Keeps one replaceable callback in a function-local static, usable even during static
 * initialisation, and asks it afresh for each list.
 */
#include "core/ProtocolIcons.h"

std::function<QList<ProtocolIconEntry>()>& ProtocolIconSource()
{
    static std::function<QList<ProtocolIconEntry>()> source;
    return source;
}

QList<ProtocolIconEntry> ProtocolIconList()
{
    const auto& source = ProtocolIconSource();
    return source ? source() : QList<ProtocolIconEntry>();
}
