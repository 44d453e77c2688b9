#pragma once

#include "mainwindow/window/WebTools.h"

class MainWindow;

// The window's side of the web tools: downloads go to the window's import,
// the nest page gets the window's selection or page.
class WindowWebToolsHost : public WebToolsHost
{
public:
    explicit WindowWebToolsHost(MainWindow& window)
        : window(window)
    {
    }

    void importWebToolDownload(const QString& path) override;
    QList<Shape*> svgNestShapes() const override;
    void updateDialogActions() override;

private:
    MainWindow& window;
};
