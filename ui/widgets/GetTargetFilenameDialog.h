#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class GetTargetFilenameDialog;
}

// Asks for the name a file gets on its target: an art library entry, or a
// job stored on a networked controller. The caller configures it, runs it
// modally and reads the name after OK; until then it holds the proposal.
// The entry is not checked: the maximum length is the only bound, and the
// bytes are the name's plain Latin-1 form, which controllers are sent.
class GetTargetFilenameDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GetTargetFilenameDialog(QWidget* parent = nullptr);
    ~GetTargetFilenameDialog() override;

    // A disabled overwrite box is for targets whose storage cannot be listed:
    // its state is the caller's and it says why it cannot be changed.
    void configure(const QString& title, const QString& label, const QString& proposed, int maximumLength,
        bool overwriteChecked, bool overwriteEnabled);

    QString fileName;
    QByteArray fileNameLatin1;
    bool overwrite = false;

    std::unique_ptr<Ui::GetTargetFilenameDialog> ui;

private slots:
    void on_GetTargetFilenameDialog_accepted();
};
