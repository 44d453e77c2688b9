/*
 * Finds a receiver, pairs with it, exports the job into a temporary folder and uploads the files
 * one after another. A click or page change starts a request on connection; the outcome comes back
 * through requestSucceeded or requestFailed, which pick the next step from the current page and
 * the request kind. The chosen receiver is copied into receiverName, receiverAddress,
 * receiverToken and receiverApiVersion, so it survives rebuilds of the picker. uploadQueue holds
 * the files still to go, and its first entry is the one being sent.
 */
#include "ui/device/widgets/FerryloftSendWizard.h"

#include "ui_FerryloftSendWizard.h"

#include "app/BuildInfo.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "ui/device/widgets/WizardPictures.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QListWidgetItem>
#include <QtDebug>

#include <algorithm>

// Empty unless someone sets it, so SetupPages tests it before the call.
std::function<void(FerryloftConnection& connection)> FerryloftSendWizard::configureConnection;

namespace {

// Holds the row's index into receivers; Qt::UserRole itself holds the receiver's name.
constexpr int ReceiverIndexRole = Qt::UserRole + 1;

// Keys of the pairing in the device's settings. requestSucceeded writes them and RefreshReceivers
// reads them, so changing one makes pairings already saved unreadable.
const QLatin1StringView NameKey("FerryloftName");
const QLatin1StringView AddressKey("FerryloftNetworkAddress");
const QLatin1StringView TokenKey("FerryloftSecureToken");

} // namespace

FerryloftSendWizard::FerryloftSendWizard(OperationsExport::JobRunner runner, QWidget* parent)
    : QWizard(parent)
    , ui(std::make_unique<Ui::FerryloftSendWizard>())
    , connection(this)
{
    // Has to come first: the texts, the export panel and the signal connections below all use
    // widgets that setupUi creates.
    ui->setupUi(this);
    RetranslateTexts();
    outputConfig = new OperationsExport(std::move(runner), ui->configureFileOutput);
    SetupPages();
}

// The folder goes with the wizard, and the files still queued with it.
FerryloftSendWizard::~FerryloftSendWizard() = default;

// Read anew at each call and may be null, so callers check it before touching the settings.
UserDeviceDef* FerryloftSendWizard::Device() const
{
    return theApp.currentDevice;
}

void FerryloftSendWizard::RetranslateTexts()
{
    //: Ferryloft is a receiver program
    ui->_pbFindFerrylofts->setText(tr("Search Ferryloft"));
    ui->_pbLinkCodeValidation->setText(tr("Confirm Link"));
    //: Refresh the view of files on the receiver app
    ui->_pbRefreshRemoteFiles->setText(tr("Refresh Ferryloft Files"));
    //: Send files to receiver over the network
    ui->_pbSendFiles->setText(tr("Send Files"));
    ui->selectFerryloft->setTitle(tr("Select your Ferryloft Receiver"));
    ui->selectFerryloft->setSubTitle(
        tr("Use the Search Ferryloft button to find the running Ferryloft on your network."));
    ui->linkCodePage->setTitle(tr("Enter the Link Code"));
    ui->linkCodePage->setSubTitle(
        tr("The Link Code is shown on Ferryloft, please enter the 6 characters below."));
    ui->configureFileOutput->setTitle(tr("Set the Project Output"));
    ui->configureFileOutput->setSubTitle(tr(
        "Use this form to define how you want the files to be named and organized on your remote computer."));
    ui->sendFiles->setTitle(tr("Send Files to Ferryloft"));
    ui->sendFiles->setSubTitle(tr("Here you can view the remote files in the Ferryloft folder.\n"
                                  "Use the Send Files button to transmit your project."));
    const QString download = QStringLiteral("https://%1/ferryloft").arg(ReleaseSiteHost());
    ui->_lbFerryloftDownload->setText(
        tr("If you don't have Ferryloft, you can download it <a href=\"%1\">here</a>.").arg(download));
    ui->_lbHexWarning->setText(tr("The text entered is incorrect. We expect 6 characters,\n"
                                  "where each character is either a digit or a letter from A to F"));
}

void FerryloftSendWizard::SetupPages()
{
    setWizardStyle(QWizard::ModernStyle);
    ui->sendFiles->setFinalPage(true);
    setWindowIcon(QIcon(WizardPictures::SendLogo(128)));
    setPixmap(QWizard::LogoPixmap, WizardPictures::SendLogo(32));
    setOption(QWizard::NoCancelButtonOnLastPage, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);

    // The export is pinned to the temporary folder because SendFiles looks for the written files
    // there and nowhere else.
    outputConfig->setFixedOutputFolder(outputFolder.path());
    ui->_configureLayout->addWidget(outputConfig);
    ui->_lbHexWarning->hide();

    // Without a device or a stored extension the defaults "*.gc" and ".gc" stay. A stored "nc"
    // gives the filter "*.nc", and mid(1) drops the star to leave ".nc"; UploadFor relies on that
    // leading dot.
    if (const UserDeviceDef* device = Device()) {
        QString extension;
        ReadJsonString(device->Settings, QLatin1StringView("SaveFileExtension"), extension);
        if (!extension.isEmpty()) {
            fileFilter = QStringLiteral("*.") + extension;
            fileExtension = fileFilter.mid(1);
        }
    }

    connect(ui->_pbFindFerrylofts, &QPushButton::clicked, this, [this] {
        connection.startSearch();
        RefreshReceivers();
    });
    connect(ui->_lwFerrylofts, &QListWidget::itemClicked, this, &FerryloftSendWizard::SelectReceiver);
    connect(ui->_pbLinkCodeValidation, &QPushButton::clicked, this, &FerryloftSendWizard::ConfirmLinkCode);
    connect(ui->_pbRefreshRemoteFiles, &QPushButton::clicked, &connection, &FerryloftConnection::requestList);
    connect(ui->_pbSendFiles, &QPushButton::clicked, this, &FerryloftSendWizard::SendFiles);
    // The connections are made before the first startSearch below, so that no receiver found early
    // goes unnoticed.
    connect(&connection, &FerryloftConnection::FerryloftFound, this, &FerryloftSendWizard::RefreshReceivers);
    connect(&connection, &FerryloftConnection::requestSuccess, this, &FerryloftSendWizard::requestSucceeded);
    connect(&connection, &FerryloftConnection::requestFail, this, &FerryloftSendWizard::requestFailed);
    connect(this, &QWizard::currentIdChanged, this, &FerryloftSendWizard::OnCurrentIdChanged);

    // Only logged here, so the wizard still opens; SendFiles tests the folder again and refuses to
    // export without it.
    if (!outputFolder.isValid())
        qWarning().noquote() << "Ferryloft: no temporary folder for the output:"
                             << outputFolder.errorString();
    if (configureConnection) configureConnection(connection);
    connection.startSearch();
}

void FerryloftSendWizard::OnCurrentIdChanged(int id)
{
    // Coming back to the receiver page searches again, since receivers may have started or stopped
    // meanwhile.
    if (id != ReceiverPage) return;
    connection.startSearch();
    RefreshReceivers();
}

int FerryloftSendWizard::nextId() const
{
    // An already linked receiver skips the code page. The send page, and the state before any page
    // is shown, give -1, which QWizard takes as no next page.
    switch (currentId()) {
    case ReceiverPage:
        return connection.isLinked() ? OutputPage : LinkCodePage;
    case LinkCodePage:
        return OutputPage;
    case OutputPage:
        return SendPage;
    default:
        return -1;
    }
}

// Serves two lists: on the send page it shows the receiver's files, on the other pages it rebuilds
// the picker from the stored pairing and the receivers found so far.
void FerryloftSendWizard::RefreshReceivers()
{
    if (currentId() == SendPage) {
        ui->_lwRemoteFiles->clear();
        ui->_lwRemoteFiles->addItems(connection.fileList());
        return;
    }
    // The rebuild discards rows and indexes, so the selection is remembered by value and looked up
    // again by name and address afterwards.
    FerryloftReceiver previous;
    if (const QList<QListWidgetItem*> selected = ui->_lwFerrylofts->selectedItems(); !selected.isEmpty()) {
        const int index = selected.first()->data(ReceiverIndexRole).toInt();
        if (index >= 0 && index < receivers.size()) previous = receivers[index];
    }
    // Rows and receivers are cleared and filled together: row i must stand for receivers[i],
    // because the selection code below and SelectReceiver index one by the other.
    ui->_lwFerrylofts->clear();
    receivers.clear();

    QString storedName, storedAddress;
    int storedToken = 0;
    if (const UserDeviceDef* device = Device()) {
        ReadJsonString(device->Settings, NameKey, storedName);
        ReadJsonString(device->Settings, AddressKey, storedAddress);
        ReadJsonInt(device->Settings, TokenKey, storedToken);
    }

    // Sorted by name so that rows don't jump about with the order of discovery; the stable sort
    // keeps receivers of equal name in the order found.
    QList<FerryloftReceiver> found = connection.found();
    std::stable_sort(found.begin(), found.end(),
        [](const FerryloftReceiver& a, const FerryloftReceiver& b) { return a.name < b.name; });

    const auto addRow = [this](const QString& text, const FerryloftReceiver& receiver, bool italic) {
        auto* item = new QListWidgetItem(text, ui->_lwFerrylofts);
        item->setData(Qt::UserRole, receiver.name);
        // Taken before the append below, so the size is the index the receiver is about to get: 0
        // for the first row.
        item->setData(ReceiverIndexRole, int(receivers.size()));
        if (italic) {
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
        }
        receivers.append(receiver);
    };

    // The pairing was made with the receiver at the stored address: the same
    // name answering from elsewhere is another receiver, and must pair anew.
    const auto isStored = [&](const FerryloftReceiver& r) {
        return !storedName.isEmpty() && r.name == storedName && r.address == storedAddress;
    };
    const bool online = std::any_of(found.cbegin(), found.cend(), isStored);
    // The stored receiver is added first and so is row 0, which the automatic selection at the end
    // relies on. It is listed even when not found, in italics, and carries its stored token.
    if (!storedName.isEmpty()) {
        const QString suffix = online
            //: Suffix on the saved Ferryloft in the picker, indicating it's currently online and ready to use
            ? tr(" (preferred)")
            //: Suffix on the saved Ferryloft in the picker, indicating it's not currently visible on the
            //: network
            : tr(" (remembered)");
        addRow(storedName + suffix, { storedName, storedAddress, storedToken, 0 }, !online);
    }
    // With "Shop" stored at address A and found at both A and B, the picker shows "Shop
    // (preferred)" and a second "Shop" for B. The second has token 0, so the stored code is not
    // offered to it. Nameless receivers and repeated name and address pairs are left out.
    for (const FerryloftReceiver& r : std::as_const(found)) {
        if (r.name.isEmpty() || isStored(r)) continue;
        const bool listed
            = std::any_of(receivers.cbegin(), receivers.cend(), [&](const FerryloftReceiver& known) {
                  return known.name == r.name && known.address == r.address;
              });
        if (!listed) addRow(r.name, { r.name, r.address, 0, 0 }, false);
    }

    // Selecting a row in code does not emit itemClicked, so restoring the selection does not run
    // SelectReceiver and sends no new info request.
    for (int i = 0; i < ui->_lwFerrylofts->count(); ++i) {
        const FerryloftReceiver& r = receivers[i];
        if (!previous.name.isEmpty() && r.name == previous.name && r.address == previous.address)
            ui->_lwFerrylofts->item(i)->setSelected(true);
    }
    // online means that row 0 is the stored receiver at its stored address. As setSelected does
    // not emit itemClicked, SelectReceiver is called directly. This happens only while nothing is
    // selected, so it does not override the user's choice.
    if (ui->_lwFerrylofts->selectedItems().isEmpty() && online) {
        ui->_lwFerrylofts->item(0)->setSelected(true);
        SelectReceiver(ui->_lwFerrylofts->item(0));
    }
}

// Makes the row's receiver the current one and asks for its info; the pairing goes on in
// OnReceiverInfo when that request ends.
void FerryloftSendWizard::SelectReceiver(QListWidgetItem* item)
{
    if (!item) return;
    const int index = item->data(ReceiverIndexRole).toInt();
    // Guards the lookup, as an index is valid only for the receivers list it was made with.
    if (index < 0 || index >= receivers.size()) return;
    const FerryloftReceiver& r = receivers[index];
    // Copied because the next refresh clears receivers, while ConfirmLinkCode and the saving of
    // the pairing need these values later.
    receiverName = r.name;
    receiverAddress = r.address;
    receiverToken = r.linkValue;
    receiverApiVersion = r.apiVersion;
    connection.selectReceiver(r);
    connection.requestInfo();
}

// Runs after the info request whether it succeeded or failed. An older receiver brings a warning
// and a newer one a log line, but neither stops the pairing. A token within the link value limits
// is checked with the receiver; otherwise a new link is requested.
void FerryloftSendWizard::OnReceiverInfo()
{
    receiverApiVersion = connection.receiverApiVersion();
    if (receiverApiVersion < ApiVersion) {
        ShowWarning(
            //: Title of a dialog warning that the Ferryloft receiver is older than expected.
            tr("Ferryloft Version Notice"),
            //: Ferryloft is a companion app running on a networked computer.
            tr("This Ferryloft receiver appears to be running an older version that may not fully support "
               "the "
               "current sender. Pairing will continue, but updating Ferryloft is recommended."),
            false, false, this);
    } else if (receiverApiVersion > ApiVersion) {
        qWarning().noquote() << "Ferryloft receiver" << receiverName << "reports a newer API version"
                             << receiverApiVersion << "than this sender knows (" << ApiVersion
                             << "). Proceeding.";
    }
    if (connection.isLinked()) return;
    // A remembered pairing is trusted only once the receiver confirms its code.
    if (receiverToken >= FerryloftConnection::LowestLinkValue
        && receiverToken <= FerryloftConnection::HighestLinkValue)
        connection.requestCheck();
    else
        connection.requestLink();
}

// Surrounding blanks are ignored and case does not matter: " 0A1b2C " passes, "12345g" and "12345"
// do not. An accepted text is at most ffffff, or 16777215, so its conversion in ConfirmLinkCode
// fits an int.
bool FerryloftSendWizard::IsLinkCode(const QString& text)
{
    const QString code = text.trimmed().toLower();
    if (code.size() != 6) return false;
    return std::all_of(code.cbegin(), code.cend(),
        [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

void FerryloftSendWizard::ConfirmLinkCode()
{
    // Blocks a second click while the check is under way. A malformed code enables the button
    // again below, a failed request does so in requestFailed, and after a success it stays
    // disabled.
    ui->_pbLinkCodeValidation->setEnabled(false);
    const QString text = ui->_leLinkCode->text();
    if (!IsLinkCode(text)) {
        ui->_leLinkCode->clear();
        ui->_pbLinkCodeValidation->setEnabled(true);
        ui->_lbHexWarning->show();
        return;
    }
    // The code is a hexadecimal number: "00ff10" becomes 65296. IsLinkCode has already passed the
    // text, so the conversion needs no error flag.
    receiverToken = text.trimmed().toInt(nullptr, 16);
    // The receiver is selected again with the typed token before the check, because its earlier
    // selection carried the old one.
    connection.selectReceiver({ receiverName, receiverAddress, receiverToken, receiverApiVersion });
    connection.requestCheck();
}

// Acts only on the request kinds that matter to the current page; an answer of another kind, such
// as one arriving after a page change, is ignored.
void FerryloftSendWizard::requestSucceeded()
{
    const FerryloftConnection::RequestKind kind = connection.requestKind();
    switch (currentId()) {
    // Info leads on to the check or link request. A successful check means that the remembered
    // code still holds, so the wizard moves on by itself.
    case ReceiverPage:
        if (kind == FerryloftConnection::Info)
            OnReceiverInfo();
        else if (kind == FerryloftConnection::Check)
            next();
        break;
    case LinkCodePage:
        // The pairing is saved only now that the receiver has confirmed the code. Name, address
        // and token are written together, since RefreshReceivers offers the token only to a
        // receiver matching both name and address.
        if (kind == FerryloftConnection::Check) {
            if (UserDeviceDef* device = Device()) {
                WriteJsonString(device->Settings, NameKey, receiverName);
                WriteJsonString(device->Settings, AddressKey, receiverAddress);
                WriteJsonInt(device->Settings, TokenKey, receiverToken);
            }
            ui->_pbLinkCodeValidation->setText(tr("Link Confirmed"));
            ui->_leLinkCode->setEnabled(false);
        }
        break;
    // A finished list request fills the view of remote files; a finished upload starts the next
    // one.
    case SendPage:
        if (kind == FerryloftConnection::List)
            RefreshReceivers();
        else if (kind == FerryloftConnection::Upload)
            OnUploadDone();
        break;
    default:
        break;
    }
}

void FerryloftSendWizard::requestFailed()
{
    const FerryloftConnection::RequestKind kind = connection.requestKind();
    switch (currentId()) {
    // A failed info request still leads to OnReceiverInfo, so pairing is attempted even when the
    // receiver gave no info.
    case ReceiverPage:
        if (kind == FerryloftConnection::Info)
            OnReceiverInfo();
        else if (kind == FerryloftConnection::Check)
            connection.requestLink(); // the remembered code is no longer taken: pair again
        break;
    case LinkCodePage:
        // Undoes the lock set by ConfirmLinkCode, so that the user can correct the code and try
        // again.
        ui->_pbLinkCodeValidation->setEnabled(true);
        ui->_leLinkCode->setEnabled(true);
        ui->_pbLinkCodeValidation->setText(tr("Confirm Link"));
        break;
    case SendPage:
        // The failed file is still first in the queue, so SendNext sends it again. With
        // MaxAttempts at 3, the first and second failures retry and the third stops, leaving the
        // file queued. Failed list requests are not counted.
        if (kind == FerryloftConnection::Upload && ++sendAttempts < MaxAttempts) SendNext();
        break;
    default:
        break;
    }
}

// For folder "/x", file "/x/a/b/part.gc" and extension ".gc" the relative path is "a/b/part.gc",
// giving name "part", extension "gc" and targetPath "a/b/".
FerryloftUploadItem FerryloftSendWizard::UploadFor(
    const QString& folder, const QString& filePath, const QString& extension)
{
    const QString relative = QDir(folder).relativeFilePath(filePath);
    FerryloftUploadItem item;
    item.localPath = filePath;
    FerryloftConnection::fileHash(filePath, item.hash);
    const QString fileName = relative.section(QLatin1Char('/'), -1);
    // Cuts by length without comparing: "part.gc" has 7 characters, less 3 leaves "part". The file
    // must therefore end in extension, dot included, which the filter in SendFiles ensures.
    item.name = fileName.left(fileName.size() - extension.size());
    item.extension = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
    const QStringList parts = relative.split(QLatin1Char('/'));
    // Stops before the last part, which is the file name. A file directly in the folder has a
    // single part, so targetPath stays empty.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (!parts[i].isEmpty()) item.targetPath += parts[i] + QLatin1Char('/');
    }
    return item;
}

void FerryloftSendWizard::SendFiles()
{
    // The folder is tested first, so Export does not run when there is nowhere to write.
    if (!outputFolder.isValid() || !outputConfig->Export()) {
        ShowCritical(tr("Writing Files Error"),
            tr("There was an error writing files to a temporary directory\n"
               "for the transmission over the network."),
            false, false, this);
        return;
    }
    QStringList files;
    // Searches subfolders too, as the export may sort files into them; UploadFor turns those
    // folders into targetPath.
    QDirIterator it(outputFolder.path(), { fileFilter }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // QDirIterator promises no order, so sorting by path makes the order of upload predictable.
    files.sort();
    for (const QString& path : std::as_const(files)) {
        const bool queued = std::any_of(uploadQueue.cbegin(), uploadQueue.cend(),
            [&](const FerryloftUploadItem& item) { return item.localPath == path; });
        if (queued) continue;
        const FerryloftUploadItem item = UploadFor(outputFolder.path(), path, fileExtension);
        uploadQueue.append(item);
        qDebug().noquote() << "File path after removing tempdir: "
                + QDir(outputFolder.path()).relativeFilePath(path);
    }
    // A new click gives the first file its full number of attempts, even after an earlier run
    // stopped on it.
    sendAttempts = 0;
    SendNext();
}

void FerryloftSendWizard::SendNext()
{
    // The first entry is only read here and leaves the queue in OnUploadDone, so a failed upload
    // can be repeated. Once the queue is empty, the remote list is fetched to show the result.
    if (uploadQueue.isEmpty())
        connection.requestList();
    else
        connection.upload(uploadQueue.first());
}

void FerryloftSendWizard::OnUploadDone()
{
    // takeFirst must not be called on an empty list.
    if (uploadQueue.isEmpty()) return;
    // The local copy goes once it is sent, so a later SendFiles does not pick it up again unless
    // the export writes it anew. The attempts start over for the next file.
    QFile::remove(uploadQueue.takeFirst().localPath);
    sendAttempts = 0;
    SendNext();
}
