#pragma once

#include <QDialog>
#include <QMap>
#include <QVariantMap>

class QAction;
class QBoxLayout;
class QCheckBox;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

// Choosing, adding, duplicating, editing and deleting settings profiles. In
// start-up mode it only picks the profile to launch.
class ProfileManager : public QDialog
{
    Q_OBJECT
public:
    explicit ProfileManager(bool startupMode, QWidget* parent = nullptr);
    ~ProfileManager() override;

    bool restarted() const { return m_restarted; }

    // The profile buttons in list order, by key (tests and the window's
    // keyboard navigation use them).
    QToolButton* buttonForKey(const QString& key) const;
    QToolButton* addButton() const { return m_addButton; }
    QStringList buttonKeys() const;
    const QVariantMap& profiles() const { return m_profiles; }

    // Starts the program on another profile; replaceable for tests.
    using Switcher = bool (*)(const QString& key, bool keepArguments);
    void setSwitcher(Switcher switcher) { m_switch = switcher; }

public slots:
    void btnProfileTriggered(QAction* action);
    void btnAddTriggered(QAction* action);
    void SaveCurrent();
    void on_pbSaveProfile_clicked();
    void on_pbCancelProfile_clicked();
    void on_txtProfileName_textChanged(const QString& text);
    void ProfileDelete();
    void ProfileDuplicate();
    void ProfileEdit();
    void on_buttonBox_accepted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();
    void LoadProfileIcons();
    void SetEditMode(bool visible, const QString& name, const QString& icon);
    QString keyOfMenuSender() const;

    bool m_restarted = false;
    bool m_startupMode = false;
    Switcher m_switch = nullptr;
    QLabel* m_greeting = nullptr;
    QBoxLayout* m_profileLayout = nullptr;
    QList<QToolButton*> m_buttons;
    QToolButton* m_addButton = nullptr;
    QMap<QAction*, QString> m_actionKeys;
    QMap<QString, QListWidgetItem*> m_iconItems;
    QListWidgetItem* m_defaultIconItem = nullptr;
    QVariantMap m_profiles;
    QString m_editedKey;

    QFrame* m_frameEdit = nullptr;
    QLineEdit* m_txtProfileName = nullptr;
    QPushButton* m_pbSaveProfile = nullptr;
    QPushButton* m_pbCancelProfile = nullptr;
    QListWidget* m_lstIcons = nullptr;
    QCheckBox* m_chkShowAtStart = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};

// Runs the dialog modally; true when a choice started another instance.
bool ShowProfileManager(bool startupMode);
