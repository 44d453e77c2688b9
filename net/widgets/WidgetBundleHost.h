#pragma once

#include "net/bundles/BundleImportHost.h"

class QWidget;

// The messages and the file chooser of the bundle import host, as boxes
// over the window; the window's own services are left to the subclass.
class WidgetBundleHost : public BundleImportHost
{
public:
    explicit WidgetBundleHost(QWidget* window);

    void Warning(const QString& title, const QString& text) override;
    void Critical(const QString& title, const QString& text) override;
    bool Question(const QString& title, const QString& text, bool yesIsDefault) override;
    QString ChooseOpenFile(const QString& title, const QString& folder, const QString& filter) override;

protected:
    QWidget* window;
};
