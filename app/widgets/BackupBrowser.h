#pragma once

#include <QDialog>
#include <QFileInfo>
#include <QList>

class BackupHandler;
class QDialogButtonBox;
class QListWidget;
class QMenu;
class QTextBrowser;

// Lists the backups of one handler with a preview and returns the one the
// user chose to load. The handler must outlive the dialog.
class BackupBrowser : public QDialog
{
    Q_OBJECT
public:
    BackupBrowser(const BackupHandler& handler, QWidget* parent = nullptr);
    ~BackupBrowser() override;

    // Absolute path of the backup shown last; empty until one was shown.
    QString selectedPath;

    const QFileInfoList& listedBackups() const { return m_backups; }
    QString detailsHtml() const;
    QListWidget* list() const { return m_list; }

public slots:
    void on_lstBackups_currentRowChanged(int row);
    void on_contextMenu(const QPoint& position);
    void on_CopyPath();
    void on_CopyContent();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PopulateList();

    const BackupHandler& m_handler;
    QFileInfoList m_backups;
    QListWidget* m_list = nullptr;
    QTextBrowser* m_details = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    QMenu* m_menu = nullptr;
};
