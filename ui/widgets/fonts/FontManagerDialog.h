#pragma once

#include <QDialog>
#include <QMap>
#include <QModelIndex>

#include <memory>

namespace Ui {
class FontManagerDialog;
}
class FontSortFilterModel;
class FontStandardItemModel;
class QListWidgetItem;

// Browses every font the text tools offer by category and name, marks
// favourites and switches fonts active or inactive on the shared font model;
// when it finishes, by whatever way, the lists go to the preferences.
class FontManagerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FontManagerDialog(QWidget* parent = nullptr);
    ~FontManagerDialog() override;

    // Sidebar names by category code; shown untranslated.
    static const QMap<int, QString>& categoryNames();

    std::unique_ptr<Ui::FontManagerDialog> ui;
    FontSortFilterModel* proxy = nullptr;
    FontStandardItemModel* model = nullptr;

public slots:
    void on_leSearch_textChanged(const QString& text);
    void on_sbFontScale_valueChanged(int newValue);
    void on_FontManagerDialog_finished(int result);
    void on_favoriteToggled(const QModelIndex& index);
    void on_activeToggled(const QModelIndex& index);
    void on_fontModelModified();
    void on_sidebarSelectionChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    static constexpr int CategoryRole = Qt::UserRole + 2;
    static constexpr int CountRole = Qt::UserRole + 3;

    void populateSidebar();
    void adjustCategoryCount(int category, int delta);
    void toggle(const QModelIndex& index, int flag);
    void reselectRowWhenSettled(int row);
    void selectFontIndex(const QModelIndex& index);
};
