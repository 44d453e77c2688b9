#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class EULAViewer;
}

// Shows the end-user licence agreement, lets the user accept or reject it
// and save a copy. The version accepted last is remembered by a fingerprint
// of its text, so a changed agreement is presented again at the next start.
class EULAViewer : public QDialog
{
    Q_OBJECT
    // The start-up check runs the viewer only when this is false.
    Q_PROPERTY(bool alreadyAccepted READ isAlreadyAccepted CONSTANT)

public:
    explicit EULAViewer(QWidget* parent = nullptr);
    // The agreement read from another file (tests); a file that cannot be
    // read gives an empty agreement.
    EULAViewer(QWidget* parent, const QString& agreementPath);
    ~EULAViewer() override;

    // The Base64 text of the MD5 digest of the text as UTF-8: 24 characters.
    static QByteArray Fingerprint(const QString& text);

    bool isAlreadyAccepted() const { return alreadyAccepted; }
    const QByteArray& fingerprint() const { return textFingerprint; }
    const QString& agreementText() const { return text; }

    std::unique_ptr<Ui::EULAViewer> ui;

public slots:
    void on_pbSave_clicked();
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    QString text;
    QByteArray textFingerprint;
    bool alreadyAccepted = false;
};
