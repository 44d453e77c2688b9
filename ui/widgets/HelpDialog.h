#pragma once

#include "app/widgets/GivesWayToFiles.h"

#include <QDialog>
#include <QList>

#include <memory>

class QAction;
class QComboBox;
class QLabel;

namespace Ui {
class HelpDialog;
}

// "Help and Notes": the hotkeys reference, the usage notes and the About
// page with the credits of the libraries this build links. Its tab bar can
// carry a language selector that switches the whole program through the main
// window's language actions; a language change regenerates every page.
// It gives way to a file a second start hands over (it is open on its own
// at a first start).
class HelpDialog : public QDialog, public GivesWayToFiles
{
    Q_OBJECT

public:
    explicit HelpDialog(QWidget* parent = nullptr);
    ~HelpDialog() override;

    // Adds the selector once; nothing without actions.
    void setLanguageActions(const QList<QAction*>& actions);
    void showAboutPage();
    void showUsagePage();
    void updateTexts();

    // The About page as rich text; licence links point into the "Licenses"
    // folder beside the program.
    static QString AboutPageHtml();
    // The licence files the About page links, by file name.
    static QStringList LicenceFileNames();

    void OpenInstead(const std::function<bool()>& open) override;

    std::unique_ptr<Ui::HelpDialog> ui;

protected:
    void changeEvent(QEvent* event) override;

private:
    QComboBox* languageBox = nullptr;
    QLabel* languageLabel = nullptr;
};
