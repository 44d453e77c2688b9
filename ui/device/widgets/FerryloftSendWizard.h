#pragma once

#include "net/FerryloftConnection.h"
#include "ui/operations/widgets/OperationsExport.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QWizard>

#include <functional>
#include <memory>

class QListWidgetItem;
class UserDeviceDef;
namespace Ui {
class FerryloftSendWizard;
}

// Sends the job's G-code files to the Ferryloft receiver app on another
// computer of the local network: page 0 finds the running receivers and
// picks one, page 1 pairs with it through the six-character code it shows,
// page 2 names and writes the files (an operations export panel) and page 3
// uploads them one by one and lists the receiver's folder. The pairing is
// kept in the current device's settings; a remembered receiver counts only
// at the address it was paired at, and its code is checked again before it
// is trusted with files.
class FerryloftSendWizard : public QWizard
{
    Q_OBJECT
public:
    enum PageId
    {
        ReceiverPage = 0,
        LinkCodePage = 1,
        OutputPage = 2,
        SendPage = 3
    };
    // An upload is tried this many times before the sending stops.
    static constexpr int MaxAttempts = 3;
    static constexpr int ApiVersion = 1;

    FerryloftSendWizard(OperationsExport::JobRunner runner, QWidget* parent = nullptr);
    ~FerryloftSendWizard() override;

    int nextId() const override;

    FerryloftConnection& Connection() { return connection; }
    OperationsExport* OutputConfig() const { return outputConfig; }
    QString OutputFolder() const { return outputFolder.path(); }
    QString FileFilter() const { return fileFilter; }
    const QList<FerryloftUploadItem>& UploadQueue() const { return uploadQueue; }

    // The upload of a file below folder: its name without and its extension
    // without the dot, and its folder below folder ("a/b/", empty at the top).
    static FerryloftUploadItem UploadFor(
        const QString& folder, const QString& filePath, const QString& extension);
    // Six hexadecimal digits, in either case.
    static bool IsLinkCode(const QString& text);

    // Lets tests point the connection at a receiver of their own before the
    // wizard's first search.
    static std::function<void(FerryloftConnection& connection)> configureConnection;

public slots:
    void requestSucceeded();
    void requestFailed();

private:
    void RetranslateTexts();
    void SetupPages();
    void RefreshReceivers();
    void SelectReceiver(QListWidgetItem* item);
    void OnReceiverInfo();
    void ConfirmLinkCode();
    void SendFiles();
    void SendNext();
    void OnUploadDone();
    void OnCurrentIdChanged(int id);
    UserDeviceDef* Device() const;

    std::unique_ptr<Ui::FerryloftSendWizard> ui;
    QString receiverName;
    QString receiverAddress;
    int receiverToken = 0;
    int receiverApiVersion = 0;
    FerryloftConnection connection;
    QList<FerryloftReceiver> receivers;
    // Kept for the wizard's life: a folder made again under a released path
    // in the shared temporary folder could hold files someone else planted.
    QTemporaryDir outputFolder;
    QList<FerryloftUploadItem> uploadQueue;
    int sendAttempts = 0;
    QString fileFilter = QStringLiteral("*.gc");
    QString fileExtension = QStringLiteral(".gc");
    OperationsExport* outputConfig = nullptr;
};
