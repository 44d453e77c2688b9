#include "app/widgets/BackupBrowser.h"

#include "app/BackupHandler.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

BackupBrowser::BackupBrowser(const BackupHandler& handler, QWidget* parent)
    : QDialog(parent)
    , m_handler(handler)
{
    setObjectName(QStringLiteral("BackupBrowser"));
    resize(753, 700);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    m_list = new QListWidget(splitter);
    m_list->setObjectName(QStringLiteral("lstBackups"));
    m_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_list->setMinimumWidth(300);
    m_details = new QTextBrowser(splitter);
    m_details->setObjectName(QStringLiteral("txtBackupDetails"));
    m_details->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
    m_details->setMinimumWidth(300);
    layout->addWidget(splitter);
    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    m_buttonBox->addButton(tr("Load", "load file button"), QDialogButtonBox::AcceptRole);
    m_buttonBox->addButton(QDialogButtonBox::Cancel);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setWindowTitle(m_handler.Title());
    PopulateList();
    if (m_backups.isEmpty())
        m_details->setHtml(tr("<br/><br/><br/><center><b>No valid backups found.</b></center>",
            "backup browser message stating no backups found"));
    else
        m_details->setHtml(
            tr("<br/><br/><br/><center><b>Select any item to the left to view details.</b></center>",
                "backup browser instructions"));

    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &BackupBrowser::on_contextMenu);
    connect(m_list, &QListWidget::currentRowChanged, this, &BackupBrowser::on_lstBackups_currentRowChanged);

    m_menu = new QMenu(this);
    m_menu->addAction(tr("Copy Backup Path",
                          "Menu item to copy the path where prefs backups are located onto the clipboard"),
        this, &BackupBrowser::on_CopyPath);
    m_menu->addAction(
        tr("Copy Backup Content", "menu item to copy the content of a preferences backup to the clipboard"),
        this, &BackupBrowser::on_CopyContent);
}

BackupBrowser::~BackupBrowser() = default;

QString BackupBrowser::detailsHtml() const
{
    return m_details->toHtml();
}

void BackupBrowser::PopulateList()
{
    for (const QFileInfo& file : m_handler.List()) {
        const QString date = BackupHandler::DateText(file);
        if (date.isEmpty()) continue;
        m_list->addItem(QStringLiteral("%1 (%2)").arg(date, locale().formattedDataSize(file.size(), 2)));
        m_backups << file;
    }
}

void BackupBrowser::on_lstBackups_currentRowChanged(int row)
{
    if (row < 0 || row >= m_backups.size()) return;
    m_details->setHtml(m_handler.Describe(m_backups.at(row)));
    selectedPath = m_backups.at(row).absoluteFilePath();
}

void BackupBrowser::on_contextMenu(const QPoint& position)
{
    m_menu->popup(m_list->mapToGlobal(position));
}

void BackupBrowser::on_CopyPath()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_backups.size()) return;
    QGuiApplication::clipboard()->setText(m_backups.at(row).absoluteFilePath());
}

void BackupBrowser::on_CopyContent()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_backups.size()) return;
    QFile file(m_backups.at(row).absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) return;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
}

void BackupBrowser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_backups.isEmpty()) return;
    m_list->setCurrentRow(m_list->count() - 1);
    m_list->scrollToBottom();
}
