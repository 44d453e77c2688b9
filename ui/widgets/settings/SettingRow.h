#pragma once

#include "app/SettingEntry.h"

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;
class SettingsBrowser;

// The widget of one settings row: bold title, grey description, an editor by
// the entry's kind and a reset button; the "modified" property (used by the
// window's style sheet) marks a value that differs from its default. The row
// reads the stored value once, previews edits through the entry's onChange
// and leaves storing to the window, which asks isChanged on OK.
class SettingRow : public QFrame
{
    Q_OBJECT

public:
    SettingRow(const SettingEntry& entry, SettingsBrowser* browser, QWidget* parent = nullptr);

    // Invalid values are ignored; the editor keeps what it shows.
    void setValue(const QVariant& value);
    QVariant currentValue() const;
    bool isChanged() const;
    // Shows the entry's default as an edit; without a default nothing happens.
    void reset();
    void updateModified();
    void updateSliderLabel();
    // Sets a Distance editor's range, step, decimals and suffix in the design
    // units, and a Length editor's unit mode.
    void setUpDistanceEditor();
    void setUpLengthUnits();
    bool isModified() const { return property("modified").toBool(); }

    // Set by a Custom row's builder; when set, OK runs it instead of the entry's set.
    std::function<void()> applyStep;
    SettingEntry entry;
    SettingsBrowser* browser = nullptr;
    QVariant originalValue;
    QString searchText;
    float distanceValue = 0.0f;
    // The family a Font row holds: the one shown, or the one given when the
    // registry has no font of that name.
    QString fontValue;
    bool updating = false;
    QLabel* titleLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
    QLabel* valueLabel = nullptr;
    QWidget* editor = nullptr;
    QToolButton* resetButton = nullptr;

    // Row texts with "{ctrl}", "{shift}" and "{alt}" replaced by the key names.
    static QString expandKeyNames(QString text);

signals:
    void changed(SettingRow* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEditorChanged();
    void buildEditor();
    void collectSearchText();
    void writeValue(const QVariant& value);
    bool sliderHeld() const;
};
