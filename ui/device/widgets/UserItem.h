#pragma once

#include <QListWidgetItem>
#include <QString>

class UserDeviceDef;

// One row of the device list: the title (with "*" for the default device) over
// the flavour or protocol and its category. The device belongs to the list's
// working copy, not to the row.
class UserItem : public QListWidgetItem
{
public:
    explicit UserItem(UserDeviceDef* device);
    ~UserItem() override;

    UserDeviceDef* device() const { return m_device; }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);

private:
    void refreshText();

    QString m_title;
    QString m_subtitle;
    UserDeviceDef* m_device = nullptr;
};
