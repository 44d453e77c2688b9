#include "ui/device/widgets/UserItem.h"

#include <QObject>

UserItem::UserItem(UserDeviceDef* device)
    : m_device(device)
{
}

UserItem::~UserItem() = default;

void UserItem::setTitle(const QString& title)
{
    m_title = title;
    refreshText();
}

void UserItem::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    refreshText();
}

void UserItem::refreshText()
{
    setText(QObject::tr("%1\n%2").arg(m_title, m_subtitle));
}
