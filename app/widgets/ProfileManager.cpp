/*
 * Shows the profiles as a row of buttons and lets the user start, add, edit, duplicate or delete
 * them. Refresh() loads m_profiles and rebuilds the buttons from it, and m_actionKeys links each
 * button's action to its profile key, which is how the slots find the profile they act on. The
 * edit frame works on m_editedKey, where an empty key makes SaveCurrent() create a new profile. In
 * startup mode the dialog only offers a choice: the menus, the add button, the checkbox and the OK
 * button are left out.
 */
#include "app/widgets/ProfileManager.h"

#include "app/Profiles.h"
#include "app/widgets/FitWidgetOnScreen.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>

namespace {
const char* const GreetingFrame
    = "<html><head/><body><p><span style=\" font-size:14pt;\">%1</span></p></body></html>";
}

ProfileManager::ProfileManager(bool startupMode, QWidget* parent)
    : QDialog(parent)
    , m_startupMode(startupMode)
    , m_switch(SwitchToProfile)
{
    // The window icon and the profile icons come from this library's resources, so they are
    // registered before the first one is used.
    InitAppWidgetResources();
    setObjectName(QStringLiteral("ProfileManager"));
    resize(720, 370);
    setMinimumWidth(720);
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/ProfileManager.png")));
    setWindowTitle(tr("Profile Manager"));

    auto* layout = new QVBoxLayout(this);
    m_greeting = new QLabel(this);
    m_greeting->setObjectName(QStringLiteral("lblGreeting"));
    m_greeting->setTextFormat(Qt::RichText);
    m_greeting->setMinimumHeight(100);
    m_greeting->setAlignment(Qt::AlignCenter);
    m_greeting->setWordWrap(true);
    layout->addWidget(m_greeting);

    m_profileLayout = new QHBoxLayout();
    layout->addLayout(m_profileLayout, 2);

    m_frameEdit = new QFrame(this);
    m_frameEdit->setObjectName(QStringLiteral("frameEdit"));
    auto* editLayout = new QVBoxLayout(m_frameEdit);
    auto* row = new QHBoxLayout();
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* lblProfile = new QLabel(tr("Profile Name"), m_frameEdit);
    lblProfile->setObjectName(QStringLiteral("lblProfile"));
    row->addWidget(lblProfile);
    m_txtProfileName = new QLineEdit(m_frameEdit);
    m_txtProfileName->setObjectName(QStringLiteral("txtProfileName"));
    row->addWidget(m_txtProfileName, 1);
    m_pbSaveProfile = new QPushButton(tr("Save"), m_frameEdit);
    m_pbSaveProfile->setObjectName(QStringLiteral("pbSaveProfile"));
    row->addWidget(m_pbSaveProfile);
    m_pbCancelProfile = new QPushButton(tr("Cancel"), m_frameEdit);
    m_pbCancelProfile->setObjectName(QStringLiteral("pbCancelProfile"));
    row->addWidget(m_pbCancelProfile);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    editLayout->addLayout(row);
    auto* chooseLabel = new QLabel(tr("Choose a profile icon below:"), m_frameEdit);
    chooseLabel->setObjectName(QStringLiteral("label"));
    chooseLabel->setAlignment(Qt::AlignCenter);
    editLayout->addWidget(chooseLabel);
    m_lstIcons = new QListWidget(m_frameEdit);
    m_lstIcons->setObjectName(QStringLiteral("lstIcons"));
    m_lstIcons->setViewMode(QListView::IconMode);
    m_lstIcons->setIconSize(QSize(96, 96));
    m_lstIcons->setMinimumHeight(128);
    editLayout->addWidget(m_lstIcons);
    layout->addWidget(m_frameEdit, 1);

    m_chkShowAtStart = new QCheckBox(tr("Show Profile Chooser at Startup"), this);
    m_chkShowAtStart->setObjectName(QStringLiteral("chkShowAtStart"));
    layout->addWidget(m_chkShowAtStart);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connects slots named on_<object>_<signal> to children by object name, so the children must
    // exist by now and renaming one silently breaks its slot. The profile buttons are made later
    // and are connected by hand.
    QMetaObject::connectSlotsByName(this);

    Refresh();
    LoadProfileIcons();
    m_frameEdit->hide();
    m_txtProfileName->clear();
    m_pbSaveProfile->setEnabled(false);
    // Works only after LoadProfileIcons has filled the list; without any icon there is nothing to
    // select.
    if (m_defaultIconItem) m_lstIcons->setCurrentItem(m_defaultIconItem);
    m_editedKey.clear();
}

ProfileManager::~ProfileManager() = default;

// Searches the map backwards from key to action, then for the button showing that action. Null
// when the profile has no button.
QToolButton* ProfileManager::buttonForKey(const QString& key) const
{
    for (auto it = m_actionKeys.cbegin(); it != m_actionKeys.cend(); ++it) {
        if (it.value() == key)
            for (QToolButton* button : m_buttons)
                if (button->defaultAction() == it.key()) return button;
    }
    return nullptr;
}

QStringList ProfileManager::buttonKeys() const
{
    QStringList keys;
    for (QToolButton* button : m_buttons)
        keys << m_actionKeys.value(button->defaultAction());
    return keys;
}

// Can be called again at any time to bring the row in line with the stored profiles. All profile
// buttons are made anew, so pointers to them or their actions do not survive the call.
void ProfileManager::Refresh()
{
    for (QToolButton* button : m_buttons) {
        m_profileLayout->removeWidget(button);
        // The actions and the menu are children of the button and go with it, which is why
        // m_actionKeys is cleared as well.
        delete button;
    }
    m_buttons.clear();
    m_actionKeys.clear();
    // The add button is kept and only leaves the layout, so that it can be put back behind the new
    // profile buttons.
    if (m_addButton) m_profileLayout->removeWidget(m_addButton);

    QString error;
    // A failed load is only logged; the row is then built from whatever m_profiles holds.
    if (!LoadProfiles(m_profiles, error)) {
        qDebug() << "Error loading profiles:";
        qDebug() << error;
    }

    QString greeting;
    if (m_startupMode)
        greeting = tr("Please choose the profile to launch.");
    else if (!m_profiles.isEmpty())
        greeting
            = tr("You can separate similar device types using profiles.<br/>Choose from one of the existing "
                 "profiles below or add a new profile.");
    else
        greeting
            = tr("You can separate similar device types using profiles.<br/>Click the button below to add "
                 "your first profile.");
    m_greeting->setText(QString::fromLatin1(GreetingFrame).arg(greeting));

    for (auto it = m_profiles.cbegin(); it != m_profiles.cend(); ++it) {
        const QString& key = it.key();
        // The startup setting is stored in the same map as the profiles and must not become a
        // button.
        if (key == ShowAtStartKey) continue;
        const bool core = key == DefaultProfileKey;
        // A key that is not a plain folder name cannot be offered.
        if (!core && !IsUsableProfileKey(key)) continue;
        const QVariantMap entry = it.value().toMap();
        const QString name
            = core ? QStringLiteral("Default") : entry.value(QStringLiteral("name")).toString();
        const QString icon = core ? DefaultProfileIcon : entry.value(QStringLiteral("icon")).toString();

        auto* button = new QToolButton(this);
        // Parented to the button so that deleting the button deletes the action too.
        auto* action = new QAction(button);
        action->setText(name);
        action->setIcon(QIcon(QStringLiteral(":/res/icons/%1.svg").arg(icon)));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(128, 128));
        if (!m_startupMode) {
            // The default profile is only copied: a new user starts from it.
            auto* menu = new QMenu(button);
            if (!core) {
                QAction* del = menu->addAction(tr("Delete"));
                // The button becomes the parent in place of the menu because keyOfMenuSender()
                // finds the profile through the action's parent. The same holds for the two
                // actions below.
                del->setParent(button);
                connect(del, &QAction::triggered, this, &ProfileManager::ProfileDelete);
            }
            QAction* dup = menu->addAction(tr("Duplicate"));
            dup->setParent(button);
            connect(dup, &QAction::triggered, this, &ProfileManager::ProfileDuplicate);
            if (!core) {
                QAction* edit = menu->addAction(tr("Edit"));
                edit->setParent(button);
                connect(edit, &QAction::triggered, this, &ProfileManager::ProfileEdit);
            }
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        // Only the button's own action is entered; btnProfileTriggered relies on the menu actions
        // being absent.
        m_actionKeys.insert(action, key);
        connect(button, &QToolButton::triggered, this, &ProfileManager::btnProfileTriggered);
        m_buttons << button;
        m_profileLayout->addWidget(button);
    }

    if (!m_addButton) {
        m_addButton = new QToolButton(this);
        auto* action = new QAction(m_addButton);
        action->setText(QObject::tr("Add"));
        action->setIcon(QIcon(QStringLiteral(":/res/icons/plus-5-128.png")));
        m_addButton->setDefaultAction(action);
        m_addButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        m_addButton->setIconSize(QSize(128, 128));
        connect(m_addButton, &QToolButton::triggered, this, &ProfileManager::btnAddTriggered);
    }
    // Added after the loop, so it stands last in the row.
    if (!m_startupMode) m_profileLayout->addWidget(m_addButton);
    m_addButton->setVisible(!m_startupMode);

    // Puts the checkbox back to the loaded setting, so a change that has not been stored is lost
    // here. A missing setting counts as off.
    m_chkShowAtStart->setChecked(m_profiles.value(ShowAtStartKey).toBool());
}

// Adds to the list without clearing it, so it is meant to run once; the constructor does that.
void ProfileManager::LoadProfileIcons()
{
    const QDir folder(QStringLiteral(":/res/icons/"), QStringLiteral("profile_*.svg"));
    for (const QString& file : folder.entryList()) {
        if (file.endsWith(QLatin1String("profile_logo.svg"))) continue;
        // "profile_x.svg" becomes "profile_x", the form in which a profile stores its icon and to
        // which Refresh() adds ".svg" again.
        const QString iconName = file.chopped(4);
        auto* item
            = new QListWidgetItem(QIcon(QStringLiteral(":/res/icons/%1").arg(file)), QString(), m_lstIcons);
        item->setData(Qt::UserRole, iconName);
        m_iconItems.insert(iconName, item);
        // The first file in the folder's order serves as the default selection.
        if (!m_defaultIconItem) m_defaultIconItem = item;
    }
}

// Opens or closes the edit frame and fills it. An unknown or empty icon name selects the default
// icon. Closing also forgets the edited key, so whoever needs it must use it first.
void ProfileManager::SetEditMode(bool visible, const QString& name, const QString& icon)
{
    m_frameEdit->setVisible(visible);
    // Before the dialog is on the screen there is no position to correct. The layout is activated
    // first so that the new height is known when the dialog is fitted.
    if (isVisible()) {
        // The edit frame makes the dialog taller downwards: keep its buttons on
        // the screen.
        if (layout()) layout()->activate();
        FitWidgetOnScreen(this, true);
    }
    m_txtProfileName->setText(name);
    // Set here as well because textChanged is not sent when the new text equals the old one.
    m_pbSaveProfile->setEnabled(!name.isEmpty());
    QListWidgetItem* item = m_iconItems.value(icon, m_defaultIconItem);
    if (item) m_lstIcons->setCurrentItem(item);
    if (!visible) m_editedKey.clear();
}

// Starts the chosen profile and closes the dialog, whether or not the switch succeeded;
// m_restarted tells the caller which it was.
void ProfileManager::btnProfileTriggered(QAction* action)
{
    // QToolButton also sends triggered for the actions of its menu. Those have no key here, so
    // choosing Delete or Edit does not start the profile.
    if (!m_actionKeys.contains(action)) return;
    QString key = m_actionKeys.value(action);
    if (key == DefaultProfileKey) key.clear();
    // Choosing the default profile at startup calls for no switch. In every other case m_switch
    // gets the key, which is empty for the default profile.
    if (m_startupMode && key.isEmpty()) {
        m_restarted = false;
    } else {
        m_restarted = m_switch && m_switch(key, m_startupMode);
    }
    accept();
}

// Without a name Save stays disabled until something is typed.
void ProfileManager::btnAddTriggered(QAction*)
{
    SetEditMode(true, QString(), QString());
}

// Usable only inside a slot called by a menu action, since sender() is null otherwise. Goes from
// the action to its parent button and from there to the key; empty when any link is missing.
QString ProfileManager::keyOfMenuSender() const
{
    const auto* action = qobject_cast<const QAction*>(sender());
    const auto* button = action ? qobject_cast<const QToolButton*>(action->parent()) : nullptr;
    if (!button) return QString();
    return m_actionKeys.value(button->defaultAction());
}

void ProfileManager::ProfileEdit()
{
    const QString key = keyOfMenuSender();
    // The default profile has no Edit entry, and a profile no longer in the map cannot be edited.
    if (!IsUsableProfileKey(key) || !m_profiles.contains(key)) return;
    const QVariantMap entry = m_profiles.value(key).toMap();
    m_editedKey = key;
    SetEditMode(
        true, entry.value(QStringLiteral("name")).toString(), entry.value(QStringLiteral("icon")).toString());
    m_editedKey = key;
}

// Copies the profile's folder first and then opens the editor on the copy, so that the user can
// rename it at once.
void ProfileManager::ProfileDuplicate()
{
    // Has to be read before Refresh(), which deletes the button that owns the sending action.
    const QString key = keyOfMenuSender();
    const bool core = key == DefaultProfileKey;
    if (!core && !IsUsableProfileKey(key)) return;
    QString newKey;
    QString error;
    if (!DuplicateProfileFolder(key, m_profiles, newKey, error)) {
        ShowCritical(
            tr("Duplicate Profile Failed"), tr("Unable to duplicate the selected profile: %1").arg(error));
        return;
    }
    // A copy of the entry, and name and icon are taken from it before Refresh() loads m_profiles
    // again.
    const QVariantMap entry = m_profiles.value(newKey).toMap();
    // The default profile goes by the name and icon it is shown with.
    const QString sourceName
        = core ? QStringLiteral("Default") : entry.value(QStringLiteral("name")).toString();
    const QString name = sourceName + tr(" (Duplicate)", "adj: A is a *duplicate* of B");
    const QString icon = core ? DefaultProfileIcon : entry.value(QStringLiteral("icon")).toString();
    Refresh();
    // Makes Save write to the copy's key instead of asking for a new one.
    m_editedKey = newKey;
    SetEditMode(true, name, icon);
    m_editedKey = newKey;
}

void ProfileManager::ProfileDelete()
{
    const QString key = keyOfMenuSender();
    if (!IsUsableProfileKey(key) || !m_profiles.contains(key)) return;
    const QString name = m_profiles.value(key).toMap().value(QStringLiteral("name")).toString();
    if (!ShowWarning(tr("Delete Profile"), tr("Are you sure you want to delete profile \"%1\"?").arg(name),
            true, true))
        return;
    QString error;
    // The list is saved only after the folder has been deleted. When either step fails, its error
    // is shown and the buttons stay as they are.
    if (DeleteProfileFolder(key, m_profiles, error) && SaveProfiles(m_profiles, error)) {
        Refresh();
        return;
    }
    ShowCritical(tr("Delete Profile Failed"), tr("Unable to delete the selected profile: %1").arg(error));
}

void ProfileManager::SaveCurrent()
{
    QString name = m_txtProfileName->text();
    // An empty m_editedKey means a new profile, which gets a key not taken from an existing
    // entry's editor; otherwise the edited entry keeps its key.
    const QString key = m_editedKey.isEmpty() ? NewProfileKey(m_profiles) : m_editedKey;
    if (name.isEmpty()) name = tr("Profile");
    const QListWidgetItem* item = m_lstIcons->currentItem();
    const QString icon = item ? item->data(Qt::UserRole).toString() : QString();
    // Replaces the whole entry, so only name and icon are left in it.
    m_profiles.insert(
        key, QVariantMap { { QStringLiteral("name"), name }, { QStringLiteral("icon"), icon } });
    QString error;
    if (!SaveProfiles(m_profiles, error)) {
        qDebug() << "Error saving profiles:";
        qDebug() << error;
    }
}

// Saving comes first because closing the editor clears both the name and m_editedKey. Refresh()
// then shows the result.
void ProfileManager::on_pbSaveProfile_clicked()
{
    SaveCurrent();
    SetEditMode(false, QString(), QString());
    Refresh();
}

void ProfileManager::on_pbCancelProfile_clicked()
{
    // Stores the checkbox before Refresh() sets it back to the loaded setting.
    on_buttonBox_accepted();
    SetEditMode(false, QString(), QString());
    Refresh();
}

void ProfileManager::on_txtProfileName_textChanged(const QString& text)
{
    m_pbSaveProfile->setEnabled(!text.isEmpty());
}

// Runs on OK next to accept(), and is also called on Cancel and when the window closes, so the
// checkbox is stored in each of these cases.
void ProfileManager::on_buttonBox_accepted()
{
    const bool checked = m_chkShowAtStart->isChecked();
    // Nothing is written when the setting is unchanged. A setting not stored yet is written even
    // when it is off.
    if (m_profiles.contains(ShowAtStartKey) && m_profiles.value(ShowAtStartKey).toBool() == checked) return;
    m_profiles.insert(ShowAtStartKey, checked);
    QString error;
    if (!SaveProfiles(m_profiles, error)) {
        qDebug() << "Error saving profiles:";
        qDebug() << error;
    }
}

void ProfileManager::closeEvent(QCloseEvent* event)
{
    on_buttonBox_accepted();
    event->accept();
}

// The parts without use in startup mode are hidden first, so that sizeHint() no longer counts
// them.
void ProfileManager::showEvent(QShowEvent* event)
{
    if (m_startupMode) {
        m_chkShowAtStart->hide();
        m_buttonBox->hide();
    }
    // The minimum width of 720 from the constructor still holds, whatever width is asked for here.
    resize(qMin(sizeHint().width(), 500), 320);
    QDialog::showEvent(event);
}

// Blocks until the dialog closes and returns what the switch reported for the chosen profile.
bool ShowProfileManager(bool startupMode)
{
    ProfileManager dialog(startupMode, MainWindowWidget);
    dialog.exec();
    return dialog.restarted();
}
