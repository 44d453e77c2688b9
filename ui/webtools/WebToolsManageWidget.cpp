/*
 * Edits the user's web tools and lets official ones be hidden or restored. Each list item carries
 * its kind, name and whole JSON record, so the list is the data and the form only shows the
 * current item. An edit runs through storeFields() into the item and then through validate(),
 * which reports whether the dialog may be accepted. A changed address also starts a delayed icon
 * fetch that holds validity back until it ends. Official rows stand above the user header and user
 * rows below it, an order that several methods rely on. Finally toJson() collects the user rows
 * and the hidden names.
 */
#include "ui/webtools/WebToolsManageWidget.h"

#include "ui_WebToolsManageWidget.h"

#include "controls/QExpandingFrame.h"
#include "net/FaviconFetcher.h"

#include <QBuffer>
#include <QCompleter>
#include <QJsonArray>
#include <QListWidgetItem>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Sits in the same JSON object as the user's tools, so it is also reserved as a name no tool may
// take.
const QLatin1String HiddenKey("HiddenOfficialTools");
// Counted from the last keystroke, since every edit of the address restarts the timer.
constexpr int IconFetchDelayMs = 750;
constexpr int StoredIconSize = 32;

// A value that is not an array gives an empty list, and entries that are not strings are dropped.
QStringList stringsOf(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& entry : value.toArray())
        if (entry.isString()) list << entry.toString();
    return list;
}

} // namespace

WebToolsManageWidget::WebToolsManageWidget(
    const QJsonObject& userTools, const QJsonObject& officialTools, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WebToolsManageWidget>())
    , officialTools(officialTools)
{
    ui->setupUi(this);

    advancedFrame = new QExpandingFrame(this, false);
    advancedFrame->setTitle(QStringLiteral(" ") + tr("Advanced"));
    advancedFrame->headerButton()->setToolTip(tr("Settings most sites don't need"));
    // The content leaves the form's grid before the expanding frame takes it over; the frame then
    // fills row 4 across both columns.
    ui->gloProperties->removeWidget(ui->wAdvancedContent);
    advancedFrame->addContentWidget(ui->wAdvancedContent);
    ui->gloProperties->addWidget(advancedFrame, 4, 0, 1, 2);

    iconTimer = new QTimer(this);
    iconTimer->setSingleShot(true);
    iconTimer->setInterval(IconFetchDelayMs);
    iconFetcher = new FaviconFetcher(this);

    hiddenOfficialTools = stringsOf(userTools.value(HiddenKey));
    // A hidden name stays reserved even when the official list no longer has it. The list is not
    // changed later, so removing an official tool does not free its name.
    reservedNames = officialTools.keys() + hiddenOfficialTools;
    reservedNames << HiddenKey;

    // The user header goes in first and marks the border between the sections; addOfficialTools()
    // later inserts its rows above it.
    userToolsHeader = addHeaderItem(0, tr("User Tools"));
    // Members that are not objects, such as the array of hidden names, are not tools and are
    // skipped.
    for (auto it = userTools.begin(); it != userTools.end(); ++it)
        if (it.value().isObject()) addToolItem(ui->lvwTools->count(), it.key(), it.value().toObject(), false);
    addOfficialTools();

    categoryModel = new QStringListModel(this);
    auto* completer = new QCompleter(categoryModel, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    ui->txtCategory->setCompleter(completer);

    connect(ui->lvwTools, &QListWidget::currentRowChanged, this, &WebToolsManageWidget::onCurrentRowChanged);
    connect(ui->pbAdd, &QPushButton::clicked, this, &WebToolsManageWidget::onAddClicked);
    connect(ui->pbRemove, &QPushButton::clicked, this, &WebToolsManageWidget::onRemoveClicked);
    connect(ui->pbRestore, &QPushButton::clicked, this, &WebToolsManageWidget::onRestoreClicked);
    connect(ui->txtName, &QLineEdit::textEdited, this, &WebToolsManageWidget::onFieldEdited);
    connect(ui->txtUrl, &QLineEdit::textEdited, this, &WebToolsManageWidget::onUrlEdited);
    connect(ui->txtUrl, &QLineEdit::editingFinished, this, &WebToolsManageWidget::onUrlEditingFinished);
    // This field listens to textChanged because a completer's choice is set by program and does
    // not emit textEdited. The signal also fires while the form is being filled, which the loading
    // flag covers.
    connect(ui->txtCategory, &QLineEdit::textChanged, this, &WebToolsManageWidget::onFieldEdited);
    connect(ui->txtAllowedDomains, &QPlainTextEdit::textChanged, this, &WebToolsManageWidget::onFieldEdited);
    connect(ui->cbAllowAll, &QCheckBox::toggled, this, &WebToolsManageWidget::onAllowAllToggled);
    connect(ui->txtUserAgent, &QLineEdit::textEdited, this, &WebToolsManageWidget::onFieldEdited);
    connect(iconTimer, &QTimer::timeout, this, &WebToolsManageWidget::onIconFetchTimeout);
    connect(iconFetcher, &FaviconFetcher::finished, this, &WebToolsManageWidget::onIconFetched);

    // Selects the first real tool, as row 0 is a header. The signal is held back because the
    // explicit call below fills the form, and does so for an empty list as well.
    for (int row = 0; row < ui->lvwTools->count(); ++row)
        if (itemKind(ui->lvwTools->item(row)) != Header) {
            const QSignalBlocker quiet(ui->lvwTools);
            ui->lvwTools->setCurrentRow(row);
            break;
        }
    onCurrentRowChanged();
    validate();
}

WebToolsManageWidget::~WebToolsManageWidget() = default;

QSize WebToolsManageWidget::sizeHint() const
{
    return { 720, 420 };
}

// Without item flags a header can be neither selected nor edited. The list owns the item; the
// returned pointer serves to find it again.
QListWidgetItem* WebToolsManageWidget::addHeaderItem(int row, const QString& text)
{
    auto* item = new QListWidgetItem(text);
    item->setData(KindRole, Header);
    item->setFlags(Qt::NoItemFlags);
    ui->lvwTools->insertItem(row, item);
    return item;
}

// The name has its own role because the visible text may also contain the category. The record is
// kept whole, so members the form does not show survive an edit.
void WebToolsManageWidget::addToolItem(int row, const QString& name, const QJsonObject& record, bool official)
{
    auto* item = new QListWidgetItem;
    item->setData(KindRole, official ? Official : User);
    item->setData(NameRole, name);
    item->setData(RecordRole, record);
    if (official) item->setToolTip(tr("Official tool. Removing it hides it from the Web Tools menu."));
    ui->lvwTools->insertItem(row, item);
    updateItemText(item);
    const QPixmap icon = iconFromBase64(record.value(QLatin1String("Icon")).toString());
    if (!icon.isNull()) item->setIcon(icon);
}

void WebToolsManageWidget::updateItemText(QListWidgetItem* item)
{
    const QString name = item->data(NameRole).toString();
    const QString category
        = item->data(RecordRole).toJsonObject().value(QLatin1String("Category")).toString();
    item->setText(category.isEmpty()
            ? name
            : tr("%1 (%2)", "A web tool's name followed by its category").arg(name, category));
}

void WebToolsManageWidget::addOfficialTools()
{
    // Tools fill the rows from 0 and the header is then inserted above them. Two visible tools
    // take rows 0 and 1, move to 1 and 2, and the user header ends at 3. Without a visible tool
    // there is no header.
    int row = 0;
    for (auto it = officialTools.begin(); it != officialTools.end(); ++it) {
        if (!it.value().isObject() || hiddenOfficialTools.contains(it.key())) continue;
        addToolItem(row++, it.key(), it.value().toObject(), true);
    }
    if (row > 0) addHeaderItem(0, tr("Official Tools"));
}

int WebToolsManageWidget::itemKind(const QListWidgetItem* item) const
{
    // No item counts as a header, so callers treat an empty selection like a row without a tool.
    return item ? item->data(KindRole).toInt() : Header;
}

QString WebToolsManageWidget::normalizeUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1String("://"))) return trimmed;
    // Matches a drive letter with a slash of either kind, or a leading double backslash, whatever
    // system the program runs on.
    static const QRegularExpression windowsPath(QStringLiteral("^([A-Za-z]:[\\\\/]|\\\\\\\\)"));
    if (windowsPath.match(trimmed).hasMatch()) {
        // Written with forward slashes, the address means the same file on
        // every system the preferences travel to.
        QString path = trimmed;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QUrl::fromLocalFile(path).toString();
    }
    if (trimmed.startsWith(QLatin1Char('/'))) return QUrl::fromLocalFile(trimmed).toString();
    return QStringLiteral("https://") + trimmed;
}

bool WebToolsManageWidget::isUsableUrl(const QUrl& url)
{
    if (!url.isValid()) return false;
    if (url.isLocalFile()) return !url.toLocalFile().isEmpty();
    const QString scheme = url.scheme();
    return !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QPixmap WebToolsManageWidget::iconFromBase64(const QString& text)
{
    QPixmap pixmap;
    // Text that is empty or does not decode to a PNG leaves the pixmap null, which callers take as
    // no icon.
    if (!text.isEmpty()) pixmap.loadFromData(QByteArray::fromBase64(text.toLatin1()), "PNG");
    return pixmap;
}

void WebToolsManageWidget::onAddClicked()
{
    auto* item = new QListWidgetItem;
    item->setData(KindRole, User);
    item->setData(NameRole, uniqueNewName());
    // The empty record has no address, so the validate() below reports the new tool until one is
    // entered.
    item->setData(RecordRole, QJsonObject());
    ui->lvwTools->addItem(item);
    updateItemText(item);
    // Selecting the item fills and enables the form through onCurrentRowChanged(). That must come
    // before the name field can take the focus.
    ui->lvwTools->setCurrentItem(item);
    validate();
    ui->txtName->setFocus();
    ui->txtName->selectAll();
}

void WebToolsManageWidget::onRemoveClicked()
{
    QListWidgetItem* item = ui->lvwTools->currentItem();
    const int kind = itemKind(item);
    if (kind != Official && kind != User) return;
    // takeItem() hands the item over without deleting it. Its kind, name and address are still
    // needed below, so it is freed only near the end.
    ui->lvwTools->takeItem(ui->lvwTools->row(item));
    if (kind == Official) {
        hiddenOfficialTools << item->data(NameRole).toString();
        // The last official tool gone: its header would head nothing.
        if (ui->lvwTools->count() > 1 && ui->lvwTools->item(1) == userToolsHeader
            && itemKind(ui->lvwTools->item(0)) == Header)
            delete ui->lvwTools->takeItem(0);
    }
    // A waiting or running icon fetch would otherwise write through a pointer to the deleted item,
    // and its flags would keep the dialog from becoming valid.
    if (item == iconPendingItem) {
        iconTimer->stop();
        iconFetcher->abort();
        iconPendingItem = nullptr;
        iconFetching = false;
    }
    delete item;
    // Called directly, because a row change signalled by takeItem() comes before the hidden name
    // is added and would leave Restore in its old state.
    onCurrentRowChanged();
    validate();
}

void WebToolsManageWidget::onRestoreClicked()
{
    hiddenOfficialTools.clear();
    {
        const QSignalBlocker quiet(ui->lvwTools);
        // Everything above the user header is thrown away and rebuilt. User rows are not touched,
        // so an icon fetch for one of them goes on with a valid pointer. Validity depends on user
        // rows alone and needs no new check.
        while (ui->lvwTools->count() > 0 && ui->lvwTools->item(0) != userToolsHeader)
            delete ui->lvwTools->takeItem(0);
        addOfficialTools();
    }
    onCurrentRowChanged();
}

void WebToolsManageWidget::onCurrentRowChanged()
{
    QListWidgetItem* item = ui->lvwTools->currentItem();
    const int kind = itemKind(item);
    const QJsonObject record = kind != Header ? item->data(RecordRole).toJsonObject() : QJsonObject();
    // Filling the fields fires their change signals. Without the flag, the category's signal would
    // store a form that still holds the previous tool's domains into the newly selected item.
    loading = true;
    ui->txtName->setText(kind != Header ? item->data(NameRole).toString() : QString());
    ui->txtUrl->setText(record.value(QLatin1String("URL")).toString());
    ui->txtCategory->setText(record.value(QLatin1String("Category")).toString());
    const bool allowAll = record.value(QLatin1String("AllowAll")).toBool();
    ui->txtAllowedDomains->setPlainText(
        stringsOf(record.value(QLatin1String("AllowedDomains"))).join(QLatin1Char('\n')));
    // Set here as well as in onAllowAllToggled(), since setChecked() emits nothing when the box
    // already has that state.
    ui->txtAllowedDomains->setEnabled(!allowAll);
    ui->cbAllowAll->setChecked(allowAll);
    ui->txtUserAgent->setText(record.value(QLatin1String("UserAgentSuffix")).toString());
    loading = false;
    updateCategoryCompleter();
    updateIconStatus();
    // Official tools are shown but cannot be edited; they can only be removed.
    ui->grpProperties->setEnabled(kind == User);
    ui->pbRemove->setEnabled(kind == Official || kind == User);
    ui->pbRestore->setEnabled(!hiddenOfficialTools.isEmpty());
}

void WebToolsManageWidget::onFieldEdited()
{
    if (loading) return;
    storeFields();
    validate();
}

void WebToolsManageWidget::onAllowAllToggled(bool checked)
{
    // Follows the box even while loading. The domain text is disabled, not cleared, and is still
    // stored, so unticking the box brings it back into use.
    ui->txtAllowedDomains->setEnabled(!checked);
    if (loading) return;
    storeFields();
    validate();
}

void WebToolsManageWidget::onUrlEdited()
{
    QListWidgetItem* item = ui->lvwTools->currentItem();
    if (loading || !item) return;
    QJsonObject record = item->data(RecordRole).toJsonObject();
    record.remove(QLatin1String("Icon"));
    // The old icon belonged to the old address. The record has to be written back here because
    // storeFields() starts from the item's own copy and would keep the icon.
    item->setData(RecordRole, record);
    item->setIcon(QIcon());
    storeFields();
    // Stops a fetch for the previous address before the wait starts anew. The validate() at the
    // end sees the running timer and withdraws validity until the icon question is settled.
    iconFetcher->abort();
    iconFetching = false;
    iconPendingItem = item;
    iconTimer->start();
    updateIconStatus();
    validate();
}

void WebToolsManageWidget::onUrlEditingFinished()
{
    const QString normal = normalizeUrl(ui->txtUrl->text());
    // setText() does not emit textEdited, so this does not start another icon fetch. The record
    // already holds the normalized address from storeFields().
    if (normal != ui->txtUrl->text()) ui->txtUrl->setText(normal);
    // Leaving the field cuts the wait short. The timer is stopped first, so it cannot fire a
    // second time and no longer counts as pending.
    if (iconTimer->isActive()) {
        iconTimer->stop();
        onIconFetchTimeout();
    }
}

void WebToolsManageWidget::onIconFetchTimeout()
{
    if (!iconPendingItem) return;
    // Reads the pending item's record and not the form, because the user may have selected another
    // tool during the wait.
    const QJsonObject record = iconPendingItem->data(RecordRole).toJsonObject();
    const QUrl url(record.value(QLatin1String("URL")).toString());
    if (isUsableUrl(url)) {
        // No validate() is needed on this path: the wait passes from the timer to the fetch and
        // the result stays not valid.
        iconFetching = true;
        iconFetcher->fetch(url, record.value(QLatin1String("UserAgentSuffix")).toString());
        updateIconStatus();
        return;
    }
    iconPendingItem = nullptr;
    iconFetching = false;
    updateIconStatus();
    validate();
}

void WebToolsManageWidget::onIconFetched(const QImage& icon)
{
    iconFetching = false;
    // A null image means that nothing was found. The tool simply stays without an icon, which is
    // no error.
    if (iconPendingItem && !icon.isNull()) {
        QImage stored = icon;
        // Larger icons shrink to fit the square with their proportions kept: 64 by 48 becomes 32
        // by 24. Smaller ones are stored as they are.
        if (stored.width() > StoredIconSize || stored.height() > StoredIconSize)
            stored = stored.scaled(
                StoredIconSize, StoredIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        stored.save(&buffer, "PNG");
        // Taken from the item only now, so fields edited while the fetch ran are not overwritten.
        QJsonObject record = iconPendingItem->data(RecordRole).toJsonObject();
        record.insert(QLatin1String("Icon"), QString::fromLatin1(png.toBase64()));
        iconPendingItem->setData(RecordRole, record);
        iconPendingItem->setIcon(QPixmap::fromImage(stored));
    }
    iconPendingItem = nullptr;
    updateIconStatus();
    validate();
}

void WebToolsManageWidget::storeFields()
{
    QListWidgetItem* item = ui->lvwTools->currentItem();
    if (loading || !item) return;
    QJsonArray domains;
    // One domain per line, trimmed, with blank lines dropped.
    for (const QString& line : ui->txtAllowedDomains->toPlainText().split(QLatin1Char('\n'))) {
        const QString domain = line.trimmed();
        if (!domain.isEmpty()) domains.append(domain);
    }
    // Starting from the stored record keeps members without a field here, above all the icon.
    QJsonObject record = item->data(RecordRole).toJsonObject();
    record.insert(QLatin1String("URL"), normalizeUrl(ui->txtUrl->text()));
    record.insert(QLatin1String("Category"), ui->txtCategory->text().trimmed());
    record.insert(QLatin1String("AllowedDomains"), domains);
    record.insert(QLatin1String("AllowAll"), ui->cbAllowAll->isChecked());
    record.insert(QLatin1String("UserAgentSuffix"), ui->txtUserAgent->text().trimmed());
    // The name is stored as typed, spaces at the ends included; validate() and toJson() trim it.
    item->setData(NameRole, ui->txtName->text());
    item->setData(RecordRole, record);
    updateItemText(item);
}

void WebToolsManageWidget::validate()
{
    QString error;
    QStringList earlier;
    // Stops at the first error, which is the one shown. Of two equal names the later row is
    // reported, since each name is compared with the rows above it, the reserved names included,
    // ignoring case.
    for (int row = 0; row < ui->lvwTools->count() && error.isEmpty(); ++row) {
        const QListWidgetItem* item = ui->lvwTools->item(row);
        if (itemKind(item) != User) continue;
        const QString name = item->data(NameRole).toString().trimmed();
        const QUrl url(item->data(RecordRole).toJsonObject().value(QLatin1String("URL")).toString());
        if (name.isEmpty())
            error = tr("Every web tool needs a name.");
        else if (earlier.contains(name, Qt::CaseInsensitive)
            || reservedNames.contains(name, Qt::CaseInsensitive))
            error = tr("A web tool named \"%1\" already exists.").arg(name);
        else if (!isUsableUrl(url))
            error = tr("\"%1\" needs a valid web address or file path.").arg(name);
        earlier << name;
    }
    ui->lblError->setText(error);
    // A pending icon holds validity back without an error text. The signal goes out only when the
    // result changes.
    const bool nowValid = error.isEmpty() && !iconTimer->isActive() && !iconFetching;
    if (nowValid == valid) return;
    valid = nowValid;
    emit validityChanged(valid);
}

void WebToolsManageWidget::updateCategoryCompleter()
{
    const QListWidgetItem* current = ui->lvwTools->currentItem();
    QStringList categories;
    for (int row = 0; row < ui->lvwTools->count(); ++row) {
        const QListWidgetItem* item = ui->lvwTools->item(row);
        // The current tool is left out, so its own half-typed category is not offered back.
        // Spellings that differ only in case appear once, as first met.
        if (item == current || itemKind(item) != User) continue;
        const QString category
            = item->data(RecordRole).toJsonObject().value(QLatin1String("Category")).toString();
        if (!category.isEmpty() && !categories.contains(category, Qt::CaseInsensitive))
            categories << category;
    }
    std::sort(categories.begin(), categories.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    categoryModel->setStringList(categories);
}

void WebToolsManageWidget::updateIconStatus()
{
    QListWidgetItem* item = ui->lvwTools->currentItem();
    const QJsonObject record
        = itemKind(item) != Header ? item->data(RecordRole).toJsonObject() : QJsonObject();
    const QPixmap icon = iconFromBase64(record.value(QLatin1String("Icon")).toString());
    if (icon.isNull())
        ui->icoPreview->clear();
    else
        ui->icoPreview->setPixmap(icon);
    QString status;
    // A present icon wins over a running fetch, and a tool without an address shows no status at
    // all.
    if (!icon.isNull())
        status = tr("Fetched from the site");
    else if (item && item == iconPendingItem && (iconTimer->isActive() || iconFetching))
        status = tr("Fetching icon...");
    else if (!record.value(QLatin1String("URL")).toString().isEmpty())
        status = tr("No icon found");
    ui->lblIconStatus->setText(status);
}

QString WebToolsManageWidget::uniqueNewName() const
{
    // Reserved names count as taken too, so the default name does not clash with a hidden official
    // tool.
    QStringList taken = reservedNames;
    for (int row = 0; row < ui->lvwTools->count(); ++row) {
        const QListWidgetItem* item = ui->lvwTools->item(row);
        if (itemKind(item) != Header) taken << item->data(NameRole).toString().trimmed();
    }
    const QString base = tr("New Tool", "Default name for a newly added web tool");
    QString name = base;
    // With "New Tool" and "New Tool 2" taken, the result is "New Tool 3".
    for (int number = 2; taken.contains(name, Qt::CaseInsensitive); ++number)
        name = QStringLiteral("%1 %2").arg(base).arg(number);
    return name;
}

// Official tools are not written, only the names of the hidden ones. Names become the keys, and an
// equal key would replace the earlier tool, so the result is meant to be taken while the widget is
// valid.
QJsonObject WebToolsManageWidget::toJson() const
{
    QJsonObject result;
    for (int row = 0; row < ui->lvwTools->count(); ++row) {
        const QListWidgetItem* item = ui->lvwTools->item(row);
        if (itemKind(item) == User)
            result.insert(item->data(NameRole).toString().trimmed(), item->data(RecordRole).toJsonObject());
    }
    // With nothing hidden the member is left out altogether.
    if (!hiddenOfficialTools.isEmpty())
        result.insert(HiddenKey, QJsonArray::fromStringList(hiddenOfficialTools));
    return result;
}
