#include "ui/device/widgets/PropertyTree.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace {

const QString Minimum = QStringLiteral("minimum");
const QString Maximum = QStringLiteral("maximum");
const QString SingleStep = QStringLiteral("singleStep");
const QString Decimals = QStringLiteral("decimals");
const QString EnumNames = QStringLiteral("enumNames");
const QString ReadOnly = QStringLiteral("readOnly");

QIcon MakeSwitchIcon(const QString& path)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    const QPixmap picture(path);
    if (!picture.isNull()) {
        QPainter painter(&pixmap);
        painter.drawPixmap(
            QRect(0, 0, 16, 16), picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return QIcon(pixmap);
}

} // namespace

PropertyTree::PropertyTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({ tr("Property"), tr("Value") });
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(1, QHeaderView::Stretch);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    connect(this, &QTreeWidget::itemClicked, this, &PropertyTree::OnItemClicked);
}

PropertyTree::~PropertyTree() = default;

QIcon PropertyTree::switchIcon(bool on)
{
    static const QIcon onIcon = MakeSwitchIcon(QStringLiteral(":/res/icons/switch-on-128-g.png"));
    static const QIcon offIcon = MakeSwitchIcon(QStringLiteral(":/res/icons/switch-off-128-r.png"));
    return on ? onIcon : offIcon;
}

PropertyTree::Property* PropertyTree::addProperty(Kind kind, const QString& name, Property* parent)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, name);
    Data d;
    d.kind = kind;
    switch (kind) {
    case Bool:
        d.value = false;
        break;
    case Int:
        d.value = 0;
        break;
    case Double:
        d.value = 0.0;
        break;
    case Enum:
        d.value = -1;
        break;
    case Text:
        d.value = QString();
        break;
    case Group:
        break;
    }
    if (kind == Group) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        item->setFirstColumnSpanned(true);
    }
    data.insert(item, d);
    MakeEditor(item);
    Show(item);
    return item;
}

void PropertyTree::clearProperties()
{
    data.clear();
    clear();
}

PropertyTree::Kind PropertyTree::kind(const Property* property) const
{
    return data.value(property).kind;
}

QVariant PropertyTree::value(const Property* property) const
{
    return data.value(property).value;
}

QVariant PropertyTree::attribute(const Property* property, const QString& name) const
{
    return data.value(property).attributes.value(name);
}

QWidget* PropertyTree::editor(const Property* property) const
{
    return data.value(property).editor;
}

QVariant PropertyTree::Normalised(const Data& d, const QVariant& value) const
{
    switch (d.kind) {
    case Bool:
        return value.toBool();
    case Int: {
        qint64 v = value.toLongLong();
        if (d.attributes.contains(Minimum)) v = std::max<qint64>(v, d.attributes.value(Minimum).toInt());
        if (d.attributes.contains(Maximum)) v = std::min<qint64>(v, d.attributes.value(Maximum).toInt());
        v = std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return int(v);
    }
    case Double: {
        double v = value.toDouble();
        if (d.attributes.contains(Minimum)) v = std::max(v, d.attributes.value(Minimum).toDouble());
        if (d.attributes.contains(Maximum)) v = std::min(v, d.attributes.value(Maximum).toDouble());
        return v;
    }
    case Enum: {
        const int count = int(d.attributes.value(EnumNames).toStringList().size());
        const int v = value.toInt();
        if (count == 0) return -1;
        return v >= 0 && v < count ? v : d.value;
    }
    case Text:
        return value.toString();
    case Group:
        return QVariant();
    }
    return QVariant();
}

void PropertyTree::setValue(Property* property, const QVariant& value)
{
    auto it = data.find(property);
    if (it == data.end() || it->kind == Group) return;
    const QVariant v = Normalised(*it, value);
    if (v == it->value) return;
    it->value = v;
    Show(property);
    emit valueChanged(property, v);
}

void PropertyTree::setAttribute(Property* property, const QString& name, const QVariant& value)
{
    auto it = data.find(property);
    if (it == data.end()) return;
    it->attributes.insert(name, value);
    if (it->kind == Enum && name == EnumNames) {
        // New names: an index past them falls back to the first name.
        const int count = int(value.toStringList().size());
        const int old = it->value.toInt();
        if (auto* combo = qobject_cast<QComboBox*>(it->editor.data())) {
            const QSignalBlocker block(combo);
            combo->clear();
            combo->addItems(value.toStringList());
        }
        const QVariant fixed = count == 0 ? QVariant(-1) : QVariant(old >= 0 && old < count ? old : 0);
        if (fixed != it->value) {
            it->value = fixed;
            Show(property);
            emit valueChanged(property, fixed);
            return;
        }
        Show(property);
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(it->editor.data())) {
        const QSignalBlocker block(spin);
        if (name == Minimum) spin->setMinimum(value.toInt());
        if (name == Maximum) spin->setMaximum(value.toInt());
        if (name == SingleStep) spin->setSingleStep(std::max(1, value.toInt()));
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(it->editor.data())) {
        const QSignalBlocker block(spin);
        if (name == Minimum) spin->setMinimum(value.toDouble());
        if (name == Maximum) spin->setMaximum(value.toDouble());
        if (name == SingleStep) spin->setSingleStep(value.toDouble());
        if (name == Decimals) spin->setDecimals(std::clamp(value.toInt(), 0, 13));
    } else if (auto* edit = qobject_cast<QLineEdit*>(it->editor.data())) {
        if (name == ReadOnly) edit->setReadOnly(value.toBool());
    }
    // A range that excludes the value clamps it, as an edit would.
    const QVariant v = Normalised(*it, it->value);
    if (v != it->value) {
        it->value = v;
        Show(property);
        emit valueChanged(property, v);
        return;
    }
    Show(property);
}

void PropertyTree::MakeEditor(Property* property)
{
    Data& d = data[property];
    QWidget* editor = nullptr;
    switch (d.kind) {
    case Int: {
        auto* spin = new QSpinBox;
        spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        connect(spin, &QSpinBox::valueChanged, this, [this, property](int v) {
            if (!showing) setValue(property, v);
        });
        editor = spin;
        break;
    }
    case Double: {
        auto* spin = new QDoubleSpinBox;
        spin->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        spin->setDecimals(2);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, property](double v) {
            if (!showing) setValue(property, v);
        });
        editor = spin;
        break;
    }
    case Enum: {
        auto* combo = new QComboBox;
        connect(combo, &QComboBox::currentIndexChanged, this, [this, property](int v) {
            if (!showing && v >= 0) setValue(property, v);
        });
        editor = combo;
        break;
    }
    case Text: {
        auto* edit = new QLineEdit;
        edit->setFrame(false);
        connect(edit, &QLineEdit::textEdited, this, [this, property](const QString& v) {
            if (!showing && !attribute(property, ReadOnly).toBool()) setValue(property, v);
        });
        editor = edit;
        break;
    }
    case Bool:
    case Group:
        break;
    }
    if (!editor) return;
    // Spin boxes and combos take the wheel only once clicked, so that
    // scrolling the list changes no setting.
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->installEventFilter(this);
    editor->setAutoFillBackground(true);
    d.editor = editor;
    setItemWidget(property, 1, editor);
}

void PropertyTree::Show(Property* property)
{
    const auto it = data.constFind(property);
    if (it == data.constEnd()) return;
    showing = true;
    switch (it->kind) {
    case Bool: {
        const bool on = it->value.toBool();
        property->setIcon(1, switchIcon(on));
        property->setText(1, on ? tr("True") : tr("False"));
        break;
    }
    case Int:
        if (auto* spin = qobject_cast<QSpinBox*>(it->editor.data())) spin->setValue(it->value.toInt());
        property->setText(1, QString::number(it->value.toInt()));
        break;
    case Double: {
        auto* spin = qobject_cast<QDoubleSpinBox*>(it->editor.data());
        if (spin) spin->setValue(it->value.toDouble());
        const int decimals = it->attributes.contains(Decimals) ? it->attributes.value(Decimals).toInt() : 2;
        property->setText(1, QString::number(it->value.toDouble(), 'f', std::clamp(decimals, 0, 13)));
        break;
    }
    case Enum: {
        const QStringList names = it->attributes.value(EnumNames).toStringList();
        const int index = it->value.toInt();
        if (auto* combo = qobject_cast<QComboBox*>(it->editor.data())) combo->setCurrentIndex(index);
        property->setText(1, index >= 0 && index < names.size() ? names.at(index) : QString());
        break;
    }
    case Text:
        if (auto* edit = qobject_cast<QLineEdit*>(it->editor.data())) {
            if (edit->text() != it->value.toString()) edit->setText(it->value.toString());
        }
        property->setText(1, it->value.toString());
        break;
    case Group:
        break;
    }
    showing = false;
}

QString PropertyTree::valueText(const Property* property) const
{
    return property ? property->text(1) : QString();
}

void PropertyTree::OnItemClicked(QTreeWidgetItem* item, int column)
{
    if (column == 1 && kind(item) == Bool && data.contains(item)) setValue(item, !value(item).toBool());
}

bool PropertyTree::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Wheel && widget && !widget->hasFocus()) {
        QCoreApplication::sendEvent(viewport(), event);
        return true;
    }
    return QTreeWidget::eventFilter(watched, event);
}

void PropertyTree::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* item = currentItem();
    if (event->key() == Qt::Key_Space && item && data.contains(item) && kind(item) == Bool) {
        setValue(item, !value(item).toBool());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
