#pragma once

#include <QImage>
#include <QJsonObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>

class FaviconFetcher;
class QExpandingFrame;
class QListWidgetItem;
class QStringListModel;
class QTimer;

namespace Ui {
class WebToolsManageWidget;
}

// Lists the official web tools and the user's own: the user adds, edits and
// removes their own, hides official ones and brings them back. Edits stay in
// the rows' copies of the records until the owner takes toJson.
class WebToolsManageWidget : public QWidget
{
    Q_OBJECT
public:
    // Data roles of the list's rows.
    static constexpr int RecordRole = Qt::UserRole;
    static constexpr int NameRole = Qt::UserRole + 1;
    static constexpr int KindRole = Qt::UserRole + 2;
    enum Kind
    {
        Header = 0,
        Official = 1,
        User = 2
    };

    WebToolsManageWidget(
        const QJsonObject& userTools, const QJsonObject& officialTools, QWidget* parent = nullptr);
    ~WebToolsManageWidget() override;

    // The new "UserWebTools" object: the user's tools by trimmed name, and
    // "HiddenOfficialTools" while any official tool is hidden.
    QJsonObject toJson() const;
    bool isValid() const { return valid; }
    QSize sizeHint() const override;

    // What a typed address is stored as: kept with "://", a drive, network or
    // absolute path as a file address, else "https://" in front.
    static QString normalizeUrl(const QString& text);
    // Openable in a tool: a file address with a path, or http(s) with a host.
    static bool isUsableUrl(const QUrl& url);
    // The PNG picture of a stored "Icon"; null when it does not decode.
    static QPixmap iconFromBase64(const QString& text);

signals:
    void validityChanged(bool valid);

private slots:
    void onAddClicked();
    void onRemoveClicked();
    void onRestoreClicked();
    void onCurrentRowChanged();
    void onFieldEdited();
    void onUrlEdited();
    void onAllowAllToggled(bool checked);
    void onUrlEditingFinished();
    void onIconFetchTimeout();
    void onIconFetched(const QImage& icon);

private:
    QListWidgetItem* addHeaderItem(int row, const QString& text);
    void addToolItem(int row, const QString& name, const QJsonObject& record, bool official);
    void updateItemText(QListWidgetItem* item);
    void addOfficialTools();
    int itemKind(const QListWidgetItem* item) const;

    void storeFields();
    void validate();
    void updateCategoryCompleter();
    void updateIconStatus();
    QString uniqueNewName() const;

    std::unique_ptr<Ui::WebToolsManageWidget> ui;
    QExpandingFrame* advancedFrame = nullptr;
    QStringListModel* categoryModel = nullptr;
    QStringList reservedNames;
    QStringList hiddenOfficialTools;
    QJsonObject officialTools;
    QListWidgetItem* userToolsHeader = nullptr;
    bool loading = false;
    bool valid = true;
    QTimer* iconTimer = nullptr;
    FaviconFetcher* iconFetcher = nullptr;
    QListWidgetItem* iconPendingItem = nullptr;
    bool iconFetching = false;
};
