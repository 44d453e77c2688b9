#pragma once

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QTreeWidget>
#include <QVariant>

// A two-column tree of named, typed values (name, value) with an editor in
// the value column, for the controller settings editor. Properties are tree
// items; groups hold other properties. Values are kept by the tree and
// clamped to their attributes:
//   Int:    "minimum", "maximum", "singleStep" (int)
//   Double: "minimum", "maximum", "singleStep" (double), "decimals" (int)
//   Enum:   "enumNames" (QStringList); the value is the index of a name
//   Text:   "readOnly" (bool); the value is a string
// A bool value shows the switch pictures as its icon; clicking the value
// cell or pressing Space on the row toggles it.
//
// valueChanged is emitted whenever a value changes, by the user or the
// program, also when a new range clamps it; setting a value equal to the
// current one emits nothing.
class PropertyTree : public QTreeWidget
{
    Q_OBJECT

public:
    enum Kind
    {
        Group,
        Bool,
        Int,
        Double,
        Enum,
        Text
    };
    using Property = QTreeWidgetItem;

    explicit PropertyTree(QWidget* parent = nullptr);
    ~PropertyTree() override;

    // A new property under parent, or at the top level when parent is null.
    Property* addProperty(Kind kind, const QString& name, Property* parent = nullptr);
    // Removes every property.
    void clearProperties();

    Kind kind(const Property* property) const;
    QVariant value(const Property* property) const;
    void setValue(Property* property, const QVariant& value);
    QVariant attribute(const Property* property, const QString& name) const;
    void setAttribute(Property* property, const QString& name, const QVariant& value);

    // The text of the value column, as shown.
    QString valueText(const Property* property) const;
    // The editor of the value column (spin box, combo box), or null.
    QWidget* editor(const Property* property) const;

    static QIcon switchIcon(bool on);

signals:
    void valueChanged(PropertyTree::Property* property, const QVariant& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Data
    {
        Kind kind = Group;
        QVariant value;
        QVariantMap attributes;
        QPointer<QWidget> editor;
    };

    QVariant Normalised(const Data& data, const QVariant& value) const;
    void Show(Property* property);
    void MakeEditor(Property* property);
    void OnItemClicked(QTreeWidgetItem* item, int column);

    QHash<const Property*, Data> data;
    bool showing = false;
};
