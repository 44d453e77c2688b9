#pragma once

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "ui/widgets/WebToolWindow.h"

#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <functional>

// Stands for the browser window: no page, the notice hash kept where the
// real window keeps it ("WebTool_" plus the name, blanks as "_", in the
// preferences' "Misc" object), and the page's downloads played by calling
// download().
class FakeWebToolWindow : public WebToolWindow
{
public:
    FakeWebToolWindow(const QString& toolName, const QUrl& startPage, const QStringList& domains,
        const QString& suffix, bool all, QWidget* parent)
        : WebToolWindow(parent)
        , name(toolName)
        , url(startPage)
        , allowedDomains(domains)
        , userAgentSuffix(suffix)
        , allowAll(all)
    {
        hash = state().value(QStringLiteral("DisclosureHash")).toString();
    }
    void setDownloadHandler(std::function<void(const QString& path)> handler) override
    {
        download = std::move(handler);
    }
    QString disclosureHash() const override { return hash; }
    void setDisclosureHash(const QString& value) override { hash = value; }
    void SaveState() override
    {
        QJsonObject saved = state();
        saved.insert(QStringLiteral("DisclosureHash"), hash);
        theApp.preferences->Misc.insert(key(), saved);
    }

    const QString name;
    const QUrl url;
    const QStringList allowedDomains;
    const QString userAgentSuffix;
    const bool allowAll;
    std::function<void(const QString& path)> download;

private:
    QString key() const
    {
        return QStringLiteral("WebTool_") + QString(name).replace(QLatin1Char(' '), QLatin1Char('_'));
    }
    QJsonObject state() const { return theApp.preferences->Misc.value(key()).toObject(); }
    QString hash;
};
