/*
 * Builds a searchable page of settings cards and keeps the search text, the scroll position and
 * the sidebar selection in step. The rows must be built first: addSections fills the sections list
 * that filtering, scrolling, unit refresh and applying all walk. An index into that list is also
 * the sidebar row number, so both must grow together. Scrolling and sidebar selection can each
 * trigger the other; syncBlocked and a signal blocker cut that loop. Edits stay in the rows until
 * applyAll hands them to the entries' setters.
 */
#include "ui/widgets/settings/SettingsBrowser.h"

#include "app/UiStyle.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "ui/widgets/settings/SettingRow.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Names between dollar signs are tokens that styleSheetText resolves before use. The selectors
// rely on the object names set below and on the rows' "last" and "modified" properties, so a
// rename must be made in both places. A plain row already has a transparent 3px left border, so
// marking it modified only changes a colour and does not shift its contents.
const char* const browserStyleSheet = R"(QWidget#SettingsBrowser { background: $Window$; }
QLineEdit#SettingsSearch { border: 1px solid $Mid$; border-radius: 15px; padding: 6px 14px; background: $Base$; }
QLineEdit#SettingsSearch:focus { border: 1px solid $BrandColorBase$; }
QListWidget#SettingsSidebar { background: transparent; border: none; outline: 0; }
QListWidget#SettingsSidebar::item { padding: 8px 12px; margin: 1px 4px 1px 0px; border-left: 3px solid transparent; border-top-right-radius: 6px; border-bottom-right-radius: 6px; }
QListWidget#SettingsSidebar::item:hover { background: $Button$; }
QListWidget#SettingsSidebar::item:selected { background: $Button$; color: $Text$; border-left: 3px solid $BrandColorBase$; }
QScrollArea#SettingsScroll { border: none; background: transparent; }
QWidget#SettingsContent { background: transparent; }
QLabel#SettingsSectionHeader { $H2$ font-weight: 700; }
QLabel#SettingsSectionIcon { background: transparent; }
QFrame#SettingsSectionCard { background: $Base$; border: 1px solid $Mid$; border-radius: 10px; }
SettingRow { background: transparent; border: none; border-left: 3px solid transparent; border-bottom: 1px solid $Mid$; }
SettingRow:hover { background: $Button$; }
SettingRow[last="true"] { border-bottom: none; }
SettingRow[modified="true"] { border-left: 3px solid $BrandColorBase$; }
QSlider#SettingSlider { min-height: 22px; }
QSlider#SettingSlider::groove:horizontal { height: 4px; border-radius: 2px; background: $PlaceholderText$; }
QSlider#SettingSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: $BrandColorBase$; }
QSlider#SettingSlider::add-page:horizontal { height: 4px; border-radius: 2px; background: $PlaceholderText$; }
QSlider#SettingSlider::handle:horizontal { width: 14px; height: 14px; margin: -6px 0; border-radius: 8px; background: $BrandColorBase$; border: 2px solid $Base$; }
QSlider#SettingSlider::handle:horizontal:hover { background: $BrandColorHigh$; }
QSlider#SettingSlider::handle:horizontal:pressed { background: $BrandColorLow$; }
QSlider#SettingSlider::sub-page:horizontal:disabled, QSlider#SettingSlider::handle:horizontal:disabled { background: $Mid$; }
QLabel#SettingTitle { font-weight: 600; }
QLabel#SettingDescription { color: $PlaceholderText$; }
QLabel#SettingsEmpty { color: $PlaceholderText$; padding: 40px; }
QToolButton#SettingReset { border: none; background: transparent; }
QToolButton#SettingReset:hover { background: $Midlight$; border-radius: 4px; }
)";

// Qt does not re-evaluate property selectors such as [last="true"] when a dynamic property
// changes, so the style has to be taken off and put on again.
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

SettingsBrowser::SettingsBrowser(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsBrowser"));

    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("SettingsSearch"));
    searchEdit->setPlaceholderText(QCoreApplication::translate("SettingsDialog", "Search settings"));
    searchEdit->setClearButtonEnabled(true);

    sidebar = new QListWidget(this);
    sidebar->setObjectName(QStringLiteral("SettingsSidebar"));
    sidebar->setFixedWidth(200);
    sidebar->setIconSize({ 18, 18 });
    sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar->setFocusPolicy(Qt::NoFocus);
    sidebar->setMouseTracking(true);
    sidebar->viewport()->setAttribute(Qt::WA_Hover);

    // Created without a parent because setWidget below hands ownership to the scroll area.
    content = new QWidget;
    content->setObjectName(QStringLiteral("SettingsContent"));
    content->setAutoFillBackground(false);
    contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 12, 24);
    contentLayout->setSpacing(0);
    // Stays the first item of the layout; while hidden it takes no space, so the first section
    // starts at the top.
    emptyLabel = new QLabel(QCoreApplication::translate("SettingsDialog", "No matching settings"), content);
    emptyLabel->setObjectName(QStringLiteral("SettingsEmpty"));
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->hide();
    contentLayout->addWidget(emptyLabel);

    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("SettingsScroll"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->viewport()->setAutoFillBackground(false);
    scrollArea->setWidget(content);

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(12);
    columns->addWidget(sidebar);
    columns->addWidget(scrollArea, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 0);
    layout->setSpacing(12);
    layout->addWidget(searchEdit);
    layout->addLayout(columns, 1);

    connect(searchEdit, &QLineEdit::textChanged, this, &SettingsBrowser::filter);
    connect(sidebar, &QListWidget::currentRowChanged, this, &SettingsBrowser::scrollToSection);
    connect(scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &SettingsBrowser::syncSidebar);
}

void SettingsBrowser::addSections(const QList<SettingsSection>& pages)
{
    for (const SettingsSection& section : pages) {
        // The header, card and sidebar item are made at the first entry that passes includeIf. A
        // section whose entries are all left out therefore adds neither a sidebar item nor a
        // sections element, which keeps the two numberings equal.
        SectionView view;
        bool made = false;
        for (const SettingEntry& entry : section.entries) {
            if (entry.includeIf && !entry.includeIf()) continue;
            if (!made) {
                made = true;
                view.header = new QWidget(content);
                auto* headerLayout = new QHBoxLayout(view.header);
                headerLayout->setContentsMargins(2, 28, 2, 8);
                headerLayout->setSpacing(10);
                const QIcon icon = section.icon.isEmpty() ? QIcon() : QIcon(section.icon);
                if (!icon.isNull()) {
                    auto* iconLabel = new QLabel(view.header);
                    iconLabel->setObjectName(QStringLiteral("SettingsSectionIcon"));
                    iconLabel->setFixedSize(24, 24);
                    iconLabel->setPixmap(icon.pixmap(QSize(24, 24), devicePixelRatioF()));
                    headerLayout->addWidget(iconLabel, 0, Qt::AlignVCenter);
                }
                auto* title = new QLabel(section.title, view.header);
                title->setObjectName(QStringLiteral("SettingsSectionHeader"));
                headerLayout->addWidget(title, 1, Qt::AlignVCenter);
                view.card = new QFrame(content);
                view.card->setObjectName(QStringLiteral("SettingsSectionCard"));
                view.card->setFrameShape(QFrame::NoFrame);
                auto* cardLayout = new QVBoxLayout(view.card);
                cardLayout->setContentsMargins(0, 0, 0, 0);
                cardLayout->setSpacing(0);
                contentLayout->addWidget(view.header);
                contentLayout->addWidget(view.card);
                view.sidebarItem = new QListWidgetItem(icon, section.title, sidebar);
            }
            auto* row = new SettingRow(entry, this, view.card);
            // With the page title in the search text, typing a page name shows all rows of that
            // page. It is lowered because filter lowers the typed terms and contains is
            // case-sensitive.
            row->searchText += QLatin1Char(' ') + section.title.toLower();
            connect(row, &SettingRow::changed, this, &SettingsBrowser::valueChanged);
            view.card->layout()->addWidget(row);
            view.rows.append(row);
        }
        if (made) {
            markLastRow(view);
            sections.append(view);
        }
    }
    // The stretch takes the spare height below the last card. It is one reason to build only once:
    // sections added by a second call would land below it, and linkDependencies would connect the
    // earlier rows again.
    contentLayout->addStretch(1);
    // Runs after all pages are built, since a row may depend on one from a later page.
    linkDependencies();
    setStyleSheet(styleSheetText());
    if (sidebar->count() > 0) selectSidebarRow(0);
}

// A row stays when its search text contains every typed term, in any order and also inside words:
// "grid sn" matches a text holding "snap to grid". Empty or blank text gives no terms, so all rows
// show again.
void SettingsBrowser::filter(const QString& text)
{
    const QStringList terms
        = text.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    setUpdatesEnabled(false);
    bool anyShown = false;
    for (SectionView& view : sections) {
        bool sectionShown = false;
        for (SettingRow* row : view.rows) {
            bool shown = true;
            for (const QString& term : terms) {
                if (!row->searchText.contains(term)) {
                    shown = false;
                    break;
                }
            }
            row->setVisible(shown);
            sectionShown = sectionShown || shown;
        }
        view.header->setVisible(sectionShown);
        view.card->setVisible(sectionShown);
        view.sidebarItem->setHidden(!sectionShown);
        markLastRow(view);
        anyShown = anyShown || sectionShown;
    }
    emptyLabel->setVisible(!anyShown);
    setUpdatesEnabled(true);

    // Moving the bar emits valueChanged at once, and syncSidebar would then choose from header
    // positions the layout may not have updated yet. The loop below selects the first section
    // still shown instead.
    syncBlocked = true;
    scrollArea->verticalScrollBar()->setValue(0);
    syncBlocked = false;
    for (int i = 0; i < sections.size(); ++i) {
        if (!sections[i].sidebarItem->isHidden()) {
            selectSidebarRow(i);
            break;
        }
    }
}

void SettingsBrowser::scrollToSection(int index)
{
    if (index < 0 || index >= sections.size()) return;
    // Showing or hiding rows only marks the layout as dirty; activating it here brings header->y()
    // up to date.
    contentLayout->activate();
    // A section near the end may not reach the top because the bar stops at its maximum.
    // Unblocked, syncSidebar would then select the last section instead of the one clicked.
    syncBlocked = true;
    scrollArea->verticalScrollBar()->setValue(sections[index].header->y() - 4);
    syncBlocked = false;
}

// Picks the last shown section whose header has reached the top of the view. The 8 pixel allowance
// exceeds the 4 pixel gap left by scrollToSection: a header at 500 is scrolled to 496, and 500 <=
// 504 still selects it.
void SettingsBrowser::syncSidebar()
{
    if (syncBlocked) return;
    const QScrollBar* bar = scrollArea->verticalScrollBar();
    int chosen = -1;
    for (int i = 0; i < sections.size(); ++i) {
        if (sections[i].sidebarItem->isHidden()) continue;
        // At the very bottom the last shown section wins, even if its header never reaches the
        // top. The maximum() > 0 test keeps this from applying when everything fits and value and
        // maximum are both 0.
        if (bar->maximum() > 0 && bar->value() >= bar->maximum())
            chosen = i;
        else if (sections[i].header->y() <= bar->value() + 8)
            chosen = i;
    }
    if (chosen >= 0) selectSidebarRow(chosen);
}

void SettingsBrowser::markLastRow(SectionView& view)
{
    SettingRow* last = nullptr;
    for (SettingRow* row : view.rows) {
        // isHidden looks at the row's own state; isVisible would be false for every row while the
        // window is not shown yet.
        if (!row->isHidden()) last = row;
    }
    for (SettingRow* row : view.rows) {
        const bool isLast = row == last;
        const QVariant current = row->property("last");
        // Repolishing is limited to rows whose mark changes, as filter comes here for every
        // section at each keystroke. If the third of three rows is filtered out, only the second
        // and third are repolished.
        if (!current.isValid() || current.toBool() != isLast) {
            row->setProperty("last", isLast);
            repolish(row);
        }
    }
}

// Rows hidden by the search are found too. Returns null for an unknown key or for an entry left
// out by includeIf.
SettingRow* SettingsBrowser::findRow(const QString& key) const
{
    for (const SectionView& view : sections) {
        for (SettingRow* row : view.rows) {
            if (row->entry.key == key) return row;
        }
    }
    return nullptr;
}

void SettingsBrowser::linkDependencies()
{
    for (const SectionView& view : sections) {
        for (SettingRow* row : view.rows) {
            if (row->entry.enabledWhenKey.isEmpty() || !row->entry.enabledWhen) continue;
            SettingRow* controller = findRow(row->entry.enabledWhenKey);
            if (!controller || !row->editor) continue;
            const auto evaluate = [row, controller] {
                row->editor->setEnabled(
                    row->entry.enabled && row->entry.enabledWhen(controller->currentValue()));
            };
            // With the row as context object, the connection ends when the row is destroyed. The
            // direct call below sets the initial state, before any change is signalled.
            connect(controller, &SettingRow::changed, row, evaluate);
            evaluate();
        }
    }
}

QString SettingsBrowser::styleSheetText() const
{
    return (theApp.uiStyle ? *theApp.uiStyle : UiStyle::global())
        .resolveTokens(QString::fromLatin1(browserStyleSheet));
}

// Reads theApp.designUnits, so the new units must be in place before the call.
void SettingsBrowser::refreshUnits()
{
    const UnitInfo& units = theApp.designUnits;
    for (const SectionView& view : sections) {
        for (SettingRow* row : view.rows) {
            if (!row->editor) continue;
            // The editor's change signals fire during the rewrite, so the flag is up meanwhile.
            // The earlier value is restored, not plain false, in case the row was already
            // updating.
            const bool wasUpdating = row->updating;
            row->updating = true;
            if (row->entry.kind == SettingKind::Distance) {
                // Range and decimals come first because a spin box clamps and rounds what it is
                // given. The value is scaled from distanceValue, not from the displayed number, so
                // repeated unit switches do not add up rounding: 10 at a scale of 0.5 shows 5.
                row->setUpDistanceEditor();
                static_cast<QDoubleSpinBox*>(row->editor)
                    ->setValue(double(row->distanceValue) * units.distanceScale);
            } else if (row->entry.kind == SettingKind::Length) {
                auto* field = static_cast<QNumEntry*>(row->editor);
                // Read before the unit mode changes, then written back so the field shows the same
                // length in the new units.
                const QVariant mm = row->currentValue();
                field->setUnits(units.type > 1 ? 1 : 0, QString());
                row->setValue(mm);
            }
            row->updating = wasUpdating;
        }
    }
}

bool SettingsBrowser::applyAll()
{
    for (const SectionView& view : sections) {
        for (SettingRow* row : view.rows) {
            // A custom step runs even if the row is unchanged, and replaces the entry's setter. It
            // can report a restart through setRestartNeeded, which is why the result is a member
            // and not a local; it is not cleared here, so a later call still answers true.
            if (row->applyStep) {
                row->applyStep();
            } else if (row->entry.set && row->isChanged()) {
                row->entry.set(row->currentValue());
                if (row->entry.requiresRestart && row->browser) restartNeeded = true;
            }
        }
    }
    return restartNeeded;
}

void SettingsBrowser::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange) {
        const QString sheet = styleSheetText();
        // Setting a style sheet restyles the whole widget tree, so it is skipped when the resolved
        // text is the same.
        if (sheet != styleSheet()) setStyleSheet(sheet);
    }
}

void SettingsBrowser::selectSidebarRow(int index)
{
    // Without the blocker, currentRowChanged would call scrollToSection, and the view would jump
    // to a header while the user is scrolling.
    const QSignalBlocker block(sidebar);
    sidebar->setCurrentRow(index);
}
