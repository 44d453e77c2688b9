#pragma once

#include <QDialog>
#include <QString>

#include <functional>

// The browser window of one web tool as the main window drives it: a dialog
// (finished when the user closes it) that hands every file its page
// downloads to a handler, and that keeps in its saved state the hash of the
// third-party notice the user last accepted for the tool.
class WebToolWindow : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    virtual void setDownloadHandler(std::function<void(const QString& path)> handler) = 0;
    virtual QString disclosureHash() const = 0;
    virtual void setDisclosureHash(const QString& hash) = 0;
    // Writes the window's state (the notice hash included) into the
    // preferences.
    virtual void SaveState() = 0;
};
