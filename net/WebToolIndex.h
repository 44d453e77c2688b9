#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// One web tool of the maker's index or of the user's own list.
struct WebToolDescription
{
    QString name; // menu text and identity
    QUrl url; // start page
    QStringList allowedDomains;
    QString userAgentSuffix;
    QString icon; // base64 of PNG data; empty: none
    bool allowAll = false;
    QString category; // submenu title; empty: directly in the menu
    bool userTool = false;
};

// The index file as one JSON object; empty when it is missing, empty or not
// JSON (a parse error is logged with the path, the error and its offset).
QJsonObject ReadWebToolsFile(const QString& path);

// The tools of one object in its key order: members whose value is an object
// with a name and a "URL". Official tools (userTools false) are also kept in
// *officialTools (the first under a name wins), hidden ones included, and
// hidden names are left out of the result; user tools are never hidden.
QList<WebToolDescription> ParseWebTools(const QJsonObject& object, bool userTools,
    const QStringList& hiddenNames, QJsonObject* officialTools = nullptr);

// The names the user hid, from the user list's "HiddenOfficialTools".
QStringList HiddenOfficialTools(const QJsonObject& userList);
