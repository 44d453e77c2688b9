/*
 * Lets the user set up a custom G-code device: its protocol options, its flavour, the text of each
 * G-code block and its error and alarm codes. SetDevice loads the stored flavour and blocks,
 * rebuildBlocks resolves the flavour's defaults and creates the editors, and SettingsCallback
 * applies the option widgets to the engine and rechecks the blocks. An empty editor means the
 * flavour's default, shown as its placeholder. Typing restarts a timer that leads to UpdateBlock,
 * which compiles the text and shows an example or an error. Block texts and code tables stay in
 * the widgets until Apply.
 */
#include "ui/device/widgets/CustomGCodeConfig.h"

#include "CoreGui/laser/CustomGCodeDefinition.h"
#include "CoreGui/laser/GCodeFeatureCheck.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/GCodeLineToHtml.h"
#include "app/UiStyle.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "controls/BlockEdit.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "ui/widgets/ProtocolSettingsUI.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

#include "ui_CustomGCodeConfig.h"

namespace {

constexpr auto GCodeBlocksKey = QLatin1StringView("GCodeBlocks");
constexpr auto GCodeFlavorKeyName = QLatin1StringView("GCodeFlavor");

// The values the example under each block is expanded with.
GCodeEmitState ExampleVariables()
{
    GCodeEmitState s;
    s.SetValue(0, 10); // x
    s.SetValue(1, 20); // y
    s.SetValue(2, 40); // z
    s.SetValue(3, 30); // r, a, u, rot, rotation
    s.SetValue(7, 50); // s, speed, feed, feedrate
    s.SetValue(8, 50); // p, power, rpms, spindlespeed
    s.SetValue(9, 60); // dwell
    s.SetValue(10, 3); // tool
    s.SetValue(13, 1000); // freq
    s.SetValue(14, 600); // qpulse
    s.SetValue(16, 100); // rot_diameter
    s.SetToolName(QStringLiteral("2F 1/8 Endmill"));
    return s;
}

} // namespace

CustomGCodeConfig::CustomGCodeConfig(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CustomGCodeConfig>())
    , engine(std::make_unique<GCodeTemplateEngine>())
    , definition(std::make_unique<CustomGCodeDefinition>(engine.get()))
    , iconPath(QStringLiteral(":/res/icons/icoAlertWarning-Black64.png"))
{
    // The texts are only marked for translation here; BuildCodeTable passes them through tr(). The
    // two prefixes plus a row number make the field names, such as ErrorCode1 and ErrorDesc1, by
    // which the rows are found again.
    errorTable = { QT_TR_NOOP("Custom Error Codes"),
        QT_TR_NOOP("Enter any Custom Error codes and their description supported by this device"),
        "ErrorLayout", QT_TR_NOOP("Error Code"), QT_TR_NOOP("Error Description"), QStringLiteral("ErrorCode"),
        QStringLiteral("ErrorDesc"), {}, {}, {} };
    alarmTable = { QT_TR_NOOP("Custom Alarm Codes"),
        QT_TR_NOOP("Enter any Custom Alarm codes and their description supported by this device"),
        "AlarmLayout", QT_TR_NOOP("Alarm Code"), QT_TR_NOOP("Alarm Description"), QStringLiteral("AlarmCode"),
        QStringLiteral("AlarmDesc"), {}, {}, {} };
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(&checkTimer, &QTimer::timeout, this, &CustomGCodeConfig::onCustomCheckTimer);
}

// The rows are removed while the form's layouts still exist, since ClearBlocks walks one of them.
CustomGCodeConfig::~CustomGCodeConfig()
{
    ClearBlocks();
    ClearErrorCodeTable();
    ClearAlarmCodeTable();
}

QString CustomGCodeConfig::StyleSheet(const QString& name) const
{
    return theApp.uiStyle ? theApp.uiStyle->styleSheet(name) : QString();
}

// The order of the steps counts: option widgets first, because SettingsCallback reads them, then
// the flavour, then the blocks that depend on both.
void CustomGCodeConfig::SetDevice(UserDeviceDef* value, Protocol* valueProtocol)
{
    device = value;
    protocol = valueProtocol;
    CreateOptionWidgets();
    ui->lblCustomOptionHeading->setStyleSheet(StyleSheet(QStringLiteral("SettingLabelHeadMinor")));

    const qreal ratio = screen() ? screen()->devicePixelRatio() : 1.0;
    const QPixmap icon(iconPath);
    if (!icon.isNull()) {
        // The picture is scaled to real pixels and then marked with the screen's ratio, so it
        // shows at 32 by 32 units: at a ratio of 2 it holds up to 64 by 64 pixels. If the icon
        // cannot be loaded, the pixmap stays as it was.
        warningPixmap = icon.scaled(QSize(32, 32) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        warningPixmap.setDevicePixelRatio(ratio);
    }

    flavor = Flavor_Grbl;
    // A custom G-code protocol knows its own flavour and comes first; otherwise the device's
    // stored key is used, and without one Grbl stays.
    if (auto* custom = dynamic_cast<Protocol_GCode_Custom*>(protocol))
        flavor = custom->Flavor();
    else if (device) {
        QString key;
        if (ReadJsonString(device->Settings, GCodeFlavorKeyName, key)) flavor = GCodeFlavorFromKey(key);
    }
    // The combo box offers only the ids between these two bounds, so any other value falls back to
    // Grbl.
    if (flavor <= Flavor_Base || flavor >= Flavor_Count) flavor = Flavor_Grbl;
    FillFlavorCombo();
    // Gives the engine its comment characters before rebuildBlocks compiles anything. The second
    // call below is needed because the new editors exist only then and have to be enabled or
    // disabled.
    SettingsCallback(QString());

    customBlocks.clear();
    if (device) {
        QVariantMap stored;
        ReadJsonVariantMap(device->Settings, GCodeBlocksKey, stored);
        // Empty stored texts are dropped, so such a block counts as being at its default.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (!it.value().toString().isEmpty()) customBlocks.insert(it.key(), it.value().toString());
    }
    rebuildBlocks();
    SettingsCallback(QString());
}

void CustomGCodeConfig::CreateOptionWidgets()
{
    // This label goes at the first call; the cleared pointer keeps a later call from deleting it
    // twice.
    if (ui->lblProtocolRemove) {
        delete ui->lblProtocolRemove;
        ui->lblProtocolRemove = nullptr;
    }
    if (settingsUi) {
        // Rows from an earlier device are found by the object name given below. They go before the
        // settings object that created them.
        for (QObject* row : ui->scrollCustomBase_3->findChildren<QObject*>(
                 QStringLiteral("ProtocolOptionRow"), Qt::FindDirectChildrenOnly))
            delete row;
        settingsUi.reset();
    }
    optionLabels.clear();
    if (!device || !protocol) return;
    settingsUi = std::make_unique<ProtocolSettings::ProtocolSettingsUI>(protocol, device->Settings);
    settingsUi->setStyle(theApp.uiStyle);
    for (const ProtocolOption& option : protocol->GetOptionTable()) {
        optionLabels.insert(option.Name, option.Label);
        if (QWidget* row = settingsUi->CreateSettingWidget(option, ui->scrollCustomBase_3)) {
            row->setObjectName(QStringLiteral("ProtocolOptionRow"));
            ui->settingLayout->addWidget(row);
        }
    }
    settingsUi->RefreshDependencies();
    // Connected after the rows are built and refreshed, so no change made while filling them
    // reaches SettingsCallback.
    connect(settingsUi.get(), &ProtocolSettings::ProtocolSettingsUI::SettingChanged, this,
        &CustomGCodeConfig::SettingsCallback);
}

void CustomGCodeConfig::FillFlavorCombo()
{
    // The page relies on a flavour's index being its id minus 1.
    const QSignalBlocker block(ui->cmbFlavor);
    // Clearing the box and adding the first item both change the current index; unblocked, that
    // would run the flavour slot, which can ask about changed blocks and rebuilds the page.
    ui->cmbFlavor->clear();
    for (int id = Flavor_Base + 1; id < Flavor_Count; ++id)
        ui->cmbFlavor->addItem(GCodeFlavorName(id), id);
    ui->cmbFlavor->setCurrentIndex(ui->cmbFlavor->findData(flavor));
}

void CustomGCodeConfig::SetRequirements(GCodeFeatureCheck* value)
{
    // Null leaves the present requirements in force.
    if (!value) return;
    requirements = value;
    SettingsCallback(QString());
}

QWidget* CustomGCodeConfig::OptionWidget(const QString& name) const
{
    return settingsUi ? settingsUi->FindWidget(name) : nullptr;
}

// Looks for a readable label in the requirements first, then in the option table, and ends with
// the key itself, so the result is empty only for an empty key.
QString CustomGCodeConfig::OptionLabel(const QString& key) const
{
    QString label = requirements ? requirements->Label(key) : QString();
    if (label.isEmpty()) label = optionLabels.value(key);
    return label.isEmpty() ? key : label;
}

// Brings the engine and the editors into line with the option widgets. It reads all of them again
// whichever option changed, so callers may pass an empty name.
void CustomGCodeConfig::SettingsCallback(const QString& name)
{
    Q_UNUSED(name);
    // Resetting the escape character edits an option, which reports back here.
    if (inSettingsCallback) return;
    inSettingsCallback = true;
    auto* comments = qobject_cast<QLineEdit*>(OptionWidget(QStringLiteral("CommentChars")));
    auto* escape = qobject_cast<QLineEdit*>(OptionWidget(QStringLiteral("EscapeChar")));
    auto* suppress = qobject_cast<QCheckBox*>(OptionWidget(QStringLiteral("SuppressComments")));
    // A protocol may lack these options; the engine then keeps the comment settings it has.
    if (comments && escape && suppress) {
        const QString chars = comments->text();
        // The first character opens a comment and the second closes it: "()" gives both, while ";"
        // gives only an opening one and leaves the closing one null.
        const QChar open = chars.size() > 0 ? chars.at(0) : QChar();
        const QChar close = chars.size() > 1 ? chars.at(1) : QChar();
        engine->SetOptions(open, close, suppress->isChecked(), false);
        const QString esc = escape->text();
        if ((!open.isNull() && esc.contains(open)) || (!close.isNull() && esc.contains(close))) {
            ShowWarning(tr("Escape character cannot match comment character"),
                tr("You are trying to use the same character for marking a comment and marking an escaped "
                   "string.\nPlease double check your inputs before attempting to generate G-code for your "
                   "machine.\nWe are resetting to the default."),
                false, false, this);
            // The replacement must not be a comment character either, so the backtick steps in
            // when the caret is already taken.
            escape->setText(chars.contains(QLatin1Char('^')) ? QStringLiteral("`") : QStringLiteral("^"));
        }
    }
    if (requirements) {
        // A block's editor can be used only while the check box of the feature that needs it is
        // ticked. Keys without a check box on this page are passed over.
        for (const QString& key : requirements->RequirementKeys()) {
            auto* box = qobject_cast<QCheckBox*>(OptionWidget(key));
            if (!box) continue;
            for (const QString& block : requirements->Requirements(key))
                if (BlockEdit* editor = blockEditors.value(block)) editor->setEnabled(box->isChecked());
        }
    }
    // The comment characters and the check boxes can change the outcome for any block, so they are
    // all checked again.
    for (BlockEdit* editor : std::as_const(blockEditors))
        UpdateBlock(editor);
    inSettingsCallback = false;
}

// Builds the editors anew for the present flavour and custom texts. What is typed in the old
// editors is lost here, so a caller that wants to keep it must first copy it into customBlocks.
void CustomGCodeConfig::rebuildBlocks()
{
    definition->SetFlavor(flavor);
    definition->userBlocks.clear();
    for (auto it = customBlocks.cbegin(); it != customBlocks.cend(); ++it)
        definition->userBlocks.insert(it.key(), it.value());
    definition->LoadCustomGCodeDefaults();
    definition->LoadDefaults(false);
    const QMap<QString, QString> defaults = definition->ResolvedBlocks(flavor);
    exampleVars = ExampleVariables();

    // Blocks appear in the engine's order. Those that have a description but no place in that
    // order are added at the end.
    QStringList names = engine->blockOrder;
    if (engine->blockInfo.size() > names.size())
        for (auto it = engine->blockInfo.cbegin(); it != engine->blockInfo.cend(); ++it)
            if (!names.contains(it.key())) names.append(it.key());

    ClearBlocks();
    pendingEdit = nullptr;
    checkTimer.stop();
    bool first = true;
    for (const QString& name : std::as_const(names)) {
        // A row needs both a template and a description, so a name that lacks either is left out.
        if (!engine->blocks.contains(name) || !engine->blockInfo.contains(name)) continue;
        if (!first) {
            auto* line = new QFrame(ui->scrollCustomBase);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            ui->customBlockLayout->addWidget(line);
            rowObjects << line;
        }
        first = false;
        const auto info = engine->blockInfo.value(name);
        const QString defaultText = defaults.value(name);
        // Without a custom text the default is passed twice, which AddBlockEditor turns into an
        // empty editor with a placeholder.
        AddBlockEditor(name, customBlocks.value(name, defaultText), defaultText, info.first, info.second);
        UpdateBlock(blockEditors.value(name));
    }
    BuildErrorCodeTable();
    BuildAlarmCodeTable();
    // Takes up the spare height below the last table. It has to come last, and ClearBlocks removes
    // it before the next build.
    ui->customBlockLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void CustomGCodeConfig::AddBlockEditor(const QString& name, const QString& text, const QString& defaultText,
    const QString& label, const QString& tooltip)
{
    QWidget* base = ui->scrollCustomBase;
    auto* row = new QHBoxLayout;
    auto* head = new QLabel(label, base);
    head->setStyleSheet(StyleSheet(QStringLiteral("SettingLabelHeadGroup")));
    head->setToolTip(tooltip);
    row->addWidget(head);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* icon = new QLabel(base);
    icon->setPixmap(warningPixmap);
    // The icon, the example and the error label start hidden; UpdateBlock decides which of them to
    // show.
    icon->hide();
    row->addWidget(icon);
    ui->customBlockLayout->addLayout(row);

    auto* editor = new BlockEdit(base);
    editor->setObjectName(QStringLiteral("BlockEdit_") + name);
    editor->setStyleSheet(StyleSheet(QStringLiteral("TextEditGCode")));
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->setToolTip(tooltip);
    editor->setPlaceholderText(defaultText);
    // A block still at its default stays empty, so that it follows the flavour.
    if (text != defaultText) editor->setPlainText(text);
    ui->customBlockLayout->addWidget(editor);

    auto* example = new QLabel(base);
    example->setObjectName(QStringLiteral("LabelGCodeHighlighted"));
    example->setStyleSheet(StyleSheet(QStringLiteral("LabelGCodeHighlighted")));
    example->setMargin(2);
    example->hide();
    ui->customBlockLayout->addWidget(example);
    auto* error = new QLabel(base);
    error->setObjectName(QStringLiteral("LabelError"));
    error->setStyleSheet(StyleSheet(QStringLiteral("LabelError")));
    error->setWordWrap(true);
    error->setMargin(2);
    error->hide();
    ui->customBlockLayout->addWidget(error);

    // Deleting a layout does not delete the widgets in it, so the labels are listed beside their
    // row. ClearBlocks deletes everything in this list.
    rowObjects << row << head << icon << example << error << editor;
    blockEditors.insert(name, editor);
    blockRows.insert(name, BlockRow { icon, example, error });
    editorNames.insert(editor, name);
    FitEditorHeight(editor);
    // Connected after the text is set, so filling the editor does not start a check.
    connect(editor, &QPlainTextEdit::textChanged, this, &CustomGCodeConfig::onCustomBlockChanged);
}

// Gives the text the block really stands for: what the user typed or, in an empty editor, the
// default in the placeholder. Height, compiling and the example all go by it.
QString CustomGCodeConfig::EffectiveText(const BlockEdit* editor)
{
    const QString text = editor->toPlainText();
    return text.isEmpty() ? editor->placeholderText() : text;
}

void CustomGCodeConfig::FitEditorHeight(BlockEdit* editor) const
{
    if (!editor) return;
    const auto lines = EffectiveText(editor).count(QLatin1Char('\n'));
    // One line more than the text has: a text with one line break has two lines and gets the
    // height of three.
    editor->setFixedHeight(editor->fontMetrics().lineSpacing() * int(lines + 2));
}

QLabel* CustomGCodeConfig::ExampleLabel(const QString& name) const
{
    return blockRows.value(name).example;
}

QLabel* CustomGCodeConfig::ErrorLabel(const QString& name) const
{
    return blockRows.value(name).error;
}

QLabel* CustomGCodeConfig::WarningIcon(const QString& name) const
{
    return blockRows.value(name).icon;
}

// Compiles the block's effective text and shows either its example or its error. A block that is
// valid, empty and needed by no ticked feature shows neither.
void CustomGCodeConfig::UpdateBlock(BlockEdit* editor)
{
    if (!editor) return;
    const QString name = editorNames.value(editor);
    const BlockRow row = blockRows.value(name);
    if (!row.icon || !row.example || !row.error) return;
    ++checkCount;
    const QString text = EffectiveText(editor);
    FitEditorHeight(editor);
    const CompiledGCodeBlock block = engine->CompileBlock(text.toLatin1());
    // Reached only when the block has no default either, since the effective text is empty only
    // then.
    const QString warning = text.isEmpty() ? EmptyBlockWarning(editor) : QString();
    if (block.valid && warning.isEmpty()) {
        row.error->hide();
        row.icon->hide();
        if (text.isEmpty()) {
            row.example->hide();
            return;
        }
        // The expansion works on a copy, so whatever it does to the state, the next block starts
        // from the same example values.
        GCodeEmitState state = exampleVars;
        QByteArray out;
        // The block compiled, so a failed expansion only hides the example and reports no error.
        if (!ExpandGCodeTemplate(*engine, block, out, state, false)) {
            row.example->hide();
            return;
        }
        // Line ends at the close would show as blank lines under the example.
        while (out.endsWith('\n') || out.endsWith('\r'))
            out.chop(1);
        QString html = GCodeLineToHtml(QString::fromLatin1(out), false, false);
        html.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        QString frame = StyleSheet(QStringLiteral("LabelGCodeHighlightedExample"));
        // This style entry is a text frame with a place for the title and one for the code. The
        // fallback is used when the entry is missing or has no place for the code.
        if (!frame.contains(QLatin1String("%2"))) frame = QStringLiteral("<b>%1:</b><br/>%2");
        // Both places are filled in one call, so a percent sign with a digit in the G-code is not
        // taken for a place marker.
        row.example->setText(frame.arg(tr("Example"), html));
        row.example->show();
        return;
    }
    // The warning about an empty block comes first and a compile error follows on its own line, so
    // both can show at once.
    QString message = warning;
    if (!block.valid && !block.error.isEmpty()) {
        if (!message.isEmpty()) message += QLatin1Char('\n');
        message += block.error;
    }
    row.error->setText(message);
    row.error->show();
    row.icon->show();
    row.example->hide();
}

// Names the ticked features that need this block, or returns an empty text when there are none. It
// looks only at what was typed; the caller has already ruled out a default.
QString CustomGCodeConfig::EmptyBlockWarning(BlockEdit* editor) const
{
    if (!requirements || !editor || !editor->toPlainText().isEmpty()) return QString();
    const QString name = editorNames.value(editor);
    QStringList labels;
    for (const QString& key : requirements->FeaturesRequiringBlock(name)) {
        const auto* box = qobject_cast<QCheckBox*>(OptionWidget(key));
        if (box && box->isChecked()) labels << OptionLabel(key);
    }
    if (labels.isEmpty()) return QString();
    return tr("This block cannot be empty. Enter valid G-code or disable the options; ")
        + labels.join(QStringLiteral(", ")) + QLatin1Char('.');
}

void CustomGCodeConfig::onCustomBlockChanged()
{
    // Each change starts the delay again, so the text is compiled only once typing pauses.
    checkTimer.start(CheckDelayMs);
    // BlockEdit has no meta-object of its own; the sender is known by its name.
    auto* editor = static_cast<BlockEdit*>(sender());
    if (!editorNames.contains(editor)) return;
    pendingEdit = editor;
    // The height follows at once, without waiting for the check.
    FitEditorHeight(editor);
}

void CustomGCodeConfig::onCustomCheckTimer()
{
    // A QTimer repeats unless told otherwise; stopping it gives one check for each pause.
    checkTimer.stop();
    if (pendingEdit) UpdateBlock(pendingEdit);
    pendingEdit = nullptr;
}

// Collects only the blocks with a text of their own. Those left at their default are absent, so
// they are not stored and keep following the flavour.
QMap<QString, QString> CustomGCodeConfig::EditedBlocks() const
{
    QMap<QString, QString> blocks;
    for (auto it = blockEditors.cbegin(); it != blockEditors.cend(); ++it) {
        const QString text = it.value()->toPlainText();
        if (!text.isEmpty()) blocks.insert(it.key(), text);
    }
    return blocks;
}

void CustomGCodeConfig::on_cmbFlavor_currentIndexChanged(int index)
{
    const int chosen = ui->cmbFlavor->itemData(index).toInt();
    QStringList changed;
    // An editor holds text only when it differs from the default, so this lists the blocks a new
    // flavour could affect.
    for (auto it = blockEditors.cbegin(); it != blockEditors.cend(); ++it)
        if (!it.value()->toPlainText().isEmpty()) changed << engine->blockInfo.value(it.key()).first;
    if (!changed.isEmpty()) {
        QString text = tr("The following blocks have changes.\nWhat would you like to do?\n\n");
        for (const QString& title : std::as_const(changed))
            text += title + QLatin1Char('\n');
        // Overwrite accepts, Keep is the destructive choice, Abort (also
        // Escape) is the default.
        const int answer = ShowWarningChoice(
            tr("Overwrite G-code Blocks?"), text, tr("Overwrite"), tr("Keep"), tr("Abort"), 1, this);
        // The change is called off: the box goes back to the old flavour, with its signal blocked
        // so that the question is not asked again.
        if (answer != 0 && answer != 1) {
            const QSignalBlocker block(ui->cmbFlavor);
            ui->cmbFlavor->setCurrentIndex(ui->cmbFlavor->findData(flavor));
            return;
        }
        // Keep carries the typed texts over to the new flavour; Overwrite drops them, so every
        // block takes the new default.
        if (answer == 1)
            customBlocks = EditedBlocks();
        else
            customBlocks.clear();
    }
    flavor = chosen;
    rebuildBlocks();
    // The rebuilt editors need their enabled state set again. The signal follows last, when the
    // page already shows the new flavour.
    SettingsCallback(QString());
    emit flavorChanged(GCodeFlavor(flavor));
}

void CustomGCodeConfig::BuildErrorCodeTable()
{
    BuildCodeTable(errorTable, device ? device->CustomErrorCodes : QVariantMap(),
        &CustomGCodeConfig::AddMoreLinesToCustomErrorCodeBlock);
}

void CustomGCodeConfig::BuildAlarmCodeTable()
{
    BuildCodeTable(alarmTable, device ? device->CustomAlarmCodes : QVariantMap(),
        &CustomGCodeConfig::AddMoreLinesToCustomAlarmCodeBlock);
}

// Builds a heading, a grid of code and description fields and a button for more rows, then fills
// in the codes whose key is a number. The slot is the one that adds rows to this table.
void CustomGCodeConfig::BuildCodeTable(
    CodeTable& table, const QVariantMap& codes, void (CustomGCodeConfig::*slot)())
{
    ClearCodeTable(table);
    QWidget* base = ui->scrollCustomBase;
    auto* line = new QFrame(base);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    ui->customBlockLayout->addWidget(line);
    auto* head = new QLabel(tr(table.head), base);
    head->setStyleSheet(StyleSheet(QStringLiteral("SettingLabelHeadGroup")));
    head->setToolTip(tr(table.headTip));
    ui->customBlockLayout->addWidget(head);
    table.widgets << line << head;

    auto* frame = new QFrame(base);
    auto* grid = new QGridLayout(frame);
    grid->setObjectName(QLatin1String(table.layoutName));
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 20);
    grid->setHorizontalSpacing(15);
    for (int column = 0; column < 2; ++column) {
        auto* title = new QLabel(tr(column == 0 ? table.codeTitle : table.descTitle), frame);
        title->setStyleSheet(StyleSheet(QStringLiteral("SettingGridColumnHead")));
        grid->addWidget(title, 0, column);
    }
    // Leaves five empty rows after the known codes: two codes give seven rows, none gives five.
    const int rows = std::max(int(codes.size()) + 5, 5);
    // Must be set before the rows are added, because AddCodeRows makes it their parent and the
    // fields are later looked up inside it.
    table.frame = frame;
    AddCodeRows(table, grid, 1, rows);
    ui->customBlockLayout->addWidget(frame);

    auto* button = new QPushButton(QStringLiteral("Add 10 more entries"), base);
    connect(button, &QPushButton::clicked, this, slot);
    ui->customBlockLayout->addWidget(button);
    table.button = button;

    QList<std::pair<qlonglong, QString>> numbered;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        bool ok = false;
        const qlonglong number = it.key().trimmed().toLongLong(&ok);
        if (ok) numbered.append({ number, it.value().toString() });
    }
    // The map orders its keys as text, with "10" before "9"; sorting by number puts 9 first. Keys
    // with equal numbers keep their order.
    std::stable_sort(
        numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int n = 1;
    for (const auto& [number, description] : std::as_const(numbered)) {
        auto* code = frame->findChild<QLineEdit*>(table.codePrefix + QString::number(n));
        auto* desc = frame->findChild<QLineEdit*>(table.descPrefix + QString::number(n));
        if (!code || !desc) break;
        // Written back as a plain number, so a key such as "007" shows as 7.
        code->setText(QString::number(number));
        desc->setText(description);
        ++n;
    }
}

void CustomGCodeConfig::AddCodeRows(CodeTable& table, QGridLayout* grid, int first, int last)
{
    QWidget* owner = table.frame ? static_cast<QWidget*>(table.frame) : ui->scrollCustomBase;
    // The number is both the grid row and the end of the field names. Row 0 holds the column
    // titles, so numbering starts at 1.
    for (int n = first; n <= last; ++n) {
        auto* code = new QLineEdit(owner);
        code->setObjectName(table.codePrefix + QString::number(n));
        auto* desc = new QLineEdit(owner);
        desc->setObjectName(table.descPrefix + QString::number(n));
        grid->addWidget(code, n, 0);
        grid->addWidget(desc, n, 1);
    }
}

void CustomGCodeConfig::AddMoreRows(CodeTable& table)
{
    if (!table.frame) return;
    // Rows are numbered without gaps from 1, so the first missing one ends them.
    int last = 0;
    while (table.frame->findChild<QLineEdit*>(table.codePrefix + QString::number(last + 1)))
        ++last;
    auto* grid = table.frame->findChild<QGridLayout*>(QLatin1String(table.layoutName));
    if (!grid) grid = qobject_cast<QGridLayout*>(table.frame->layout());
    if (!grid) return;
    // With 7 rows present this adds rows 8 to 17, which continues the numbering without a gap.
    AddCodeRows(table, grid, last + 1, last + 10);
}

void CustomGCodeConfig::AddMoreLinesToCustomAlarmCodeBlock()
{
    AddMoreRows(alarmTable);
}

void CustomGCodeConfig::AddMoreLinesToCustomErrorCodeBlock()
{
    AddMoreRows(errorTable);
}

// Replaces the numbered codes with what the table's rows hold. A row whose code was emptied drops
// out together with its description, and of two rows with the same code the lower one wins.
void CustomGCodeConfig::ReadCodeTable(const CodeTable& table, QVariantMap& codes) const
{
    // Entries the table does not show (their key is not a number) stay.
    QVariantMap kept;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        bool ok = false;
        it.key().trimmed().toLongLong(&ok);
        if (!ok) kept.insert(it.key(), it.value());
    }
    codes = kept;
    if (!table.frame) return;
    // The rows have no stored count; the first number without both fields ends the reading.
    for (int n = 1;; ++n) {
        auto* code = table.frame->findChild<QLineEdit*>(table.codePrefix + QString::number(n));
        auto* desc = table.frame->findChild<QLineEdit*>(table.descPrefix + QString::number(n));
        if (!code || !desc) break;
        const QString key = code->text().trimmed();
        if (!key.isEmpty()) codes.insert(key, desc->text());
    }
}

void CustomGCodeConfig::ClearCodeTable(CodeTable& table)
{
    for (QWidget* w : std::as_const(table.widgets))
        delete w;
    table.widgets.clear();
    // The code and description fields and their grid belong to the frame and go with it.
    delete table.frame.data();
    delete table.button.data();
}

void CustomGCodeConfig::ClearErrorCodeTable()
{
    ClearCodeTable(errorTable);
}

void CustomGCodeConfig::ClearAlarmCodeTable()
{
    ClearCodeTable(alarmTable);
}

// Removes the block rows and the lookups that point at them. Of the code tables only the buttons
// go here; their headings and frames are removed by ClearCodeTable.
void CustomGCodeConfig::ClearBlocks()
{
    checkTimer.stop();
    // The editors are about to be deleted, so no check may be left waiting for one of them.
    pendingEdit = nullptr;
    for (QObject* object : std::as_const(rowObjects))
        delete object;
    rowObjects.clear();
    blockEditors.clear();
    blockRows.clear();
    editorNames.clear();
    delete errorTable.button.data();
    delete alarmTable.button.data();
    // The spacer that ended the rows goes too; the tables are built after it.
    if (ui && ui->customBlockLayout)
        for (int i = ui->customBlockLayout->count() - 1; i >= 0; --i) {
            // The loop runs backwards because taking an item out shifts those behind it. takeAt
            // hands the item over, so it has to be deleted here.
            QLayoutItem* item = ui->customBlockLayout->itemAt(i);
            if (item->spacerItem()) delete ui->customBlockLayout->takeAt(i);
        }
}

// Stores the page in the device: flavour, blocks, codes and finally the protocol options. Without
// a device it does nothing.
void CustomGCodeConfig::Apply()
{
    if (!device) return;
    const QMap<QString, QString> blocks = EditedBlocks();
    QVariantMap map;
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it)
        map.insert(it.key(), it.value());
    WriteJsonString(device->Settings, GCodeFlavorKeyName, GCodeFlavorKey(flavor));
    // A custom G-code protocol is handed the blocks itself; for any other they go straight into
    // the device settings, under the key SetDevice reads.
    if (auto* custom = dynamic_cast<Protocol_GCode_Custom*>(protocol))
        custom->SetCustomBlocks(map);
    else
        WriteJsonVariantMap(device->Settings, GCodeBlocksKey, map);
    ReadCodeTable(errorTable, device->CustomErrorCodes);
    ReadCodeTable(alarmTable, device->CustomAlarmCodes);
    if (settingsUi) settingsUi->ApplySettings();
}
