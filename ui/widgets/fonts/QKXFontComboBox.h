#pragma once

#include "shapes/text/KXFont.h"

#include <QComboBox>
#include <QList>

class FontStandardItemModel;

// The editable font chooser of the text tools. Its list has the sections
// "Favorite", "Recent" and "All Fonts" of the shared font model, each under
// a header row that cannot be chosen; it works in KXFont values resolved
// through the font registry, and tells its owner when the list opens and
// closes so that highlighted fonts can be previewed and the preview undone.
class QKXFontComboBox : public QComboBox
{
    Q_OBJECT

public:
    // Item data of a row: flags (Qt::UserRole; Header for a header row) and name.
    static constexpr int NameRole = Qt::UserRole + 1;

    explicit QKXFontComboBox(QWidget* parent = nullptr);
    ~QKXFontComboBox() override;

    KXFont currentFont() const { return m_currentFont; }
    KXFont highlightedFont() const { return m_highlightedFont; }
    bool isHeaderRow(int row) const { return m_headerRows.contains(row); }

    // The font manager, modal over the box; the list is rebuilt after it.
    void openFontManager();

signals:
    void popupStateChanged(bool shown);
    void currentKXFontChanged(const KXFont& font);

public slots:
    void setCurrentFont(const KXFont& font);
    void setCurrentFont(const QString& basename);
    void _q_updateModel();
    void onCurrentIndexChanged(int index);
    void onHighlighted(int index);
    void onEditingFinished();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

public:
    void showPopup() override;
    void hidePopup() override;

private:
    KXFont fontOfRow(int row) const;
    void stepBy(int step);

    KXFont m_currentFont;
    KXFont m_highlightedFont;
    int m_updateDepth = 0;
    bool m_constructing = true;
    int m_lastAcceptedRow = -1;
    int m_step = 0;
    QList<int> m_headerRows;
    FontStandardItemModel* m_model = nullptr;
};
