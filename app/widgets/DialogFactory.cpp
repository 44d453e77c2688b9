#include "app/widgets/DialogFactory.h"

#include <QDebug>

DialogFactory& DialogFactory::instance()
{
    static DialogFactory factory;
    return factory;
}

QStringList DialogFactory::names() const
{
    QStringList list;
    for (const auto& [name, entry] : entries)
        list << name;
    return list;
}

void DialogFactory::store(const QString& name, std::any entry)
{
    if (entry.has_value())
        entries.insert_or_assign(name, std::move(entry));
    else if (entries.erase(name) == 0)
        return;
    emit changed(name);
}

void DialogFactory::logMismatch(const QString& name) const
{
    qDebug().noquote() << QStringLiteral("Dialog asked for with other inputs than it was registered with: ")
            + name;
}
