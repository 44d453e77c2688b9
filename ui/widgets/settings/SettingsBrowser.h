#pragma once

#include "app/SettingEntry.h"

#include <QList>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QScrollArea;
class QVBoxLayout;
class SettingRow;

// A searchable, scrolling list of settings pages: one card of rows per page,
// a sidebar of page names kept in step with the scroll position, rows whose
// enabled state follows other rows, and applying of every changed row.
class SettingsBrowser : public QWidget
{
    Q_OBJECT

public:
    struct SectionView
    {
        QWidget* header = nullptr;
        QFrame* card = nullptr;
        QListWidgetItem* sidebarItem = nullptr;
        QList<SettingRow*> rows;
    };

    explicit SettingsBrowser(QWidget* parent = nullptr);

    // Builds all rows; called once.
    void addSections(const QList<SettingsSection>& pages);
    void filter(const QString& text);
    void scrollToSection(int index);
    void syncSidebar();
    void markLastRow(SectionView& view);
    void linkDependencies();
    QString styleSheetText() const;
    // Re-shows the Distance and Length rows in the current design units.
    void refreshUnits();
    // Stores every changed row and runs the custom apply steps; answers
    // whether a restart is needed.
    bool applyAll();
    // A custom apply step that needs a restart.
    void setRestartNeeded() { restartNeeded = true; }

    // The first row, in page and row order, with this entry key.
    SettingRow* findRow(const QString& key) const;

    QLineEdit* searchEdit = nullptr;
    QListWidget* sidebar = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    QLabel* emptyLabel = nullptr;
    QList<SectionView> sections;
    bool restartNeeded = false;
    bool syncBlocked = false;

signals:
    void valueChanged(SettingRow* row);

protected:
    void changeEvent(QEvent* event) override;

private:
    void selectSidebarRow(int index);
};
