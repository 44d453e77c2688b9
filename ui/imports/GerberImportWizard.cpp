#include "ui/imports/GerberImportWizard.h"

#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "formats/pcb/GerberLayers.h"
#include "shapes/Layer.h"
#include "shapes/LayerPalette.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

#include "ui_GerberImportWizard.h"

std::function<void()> GerberImportWizard::savePreferences = [] { SavePreferences(); };

GerberImportWizard::GerberImportWizard(const QStringList& paths, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::GerberImportWizard>())
    , set(theApp.preferences)
{
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Import"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QHeaderView* header = ui->twFiles->header();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    connect(ui->pbAddFiles, &QPushButton::clicked, this, &GerberImportWizard::onAddFiles);
    connect(ui->pbRemove, &QPushButton::clicked, this, &GerberImportWizard::onRemove);
    connect(ui->pbReset, &QPushButton::clicked, this, &GerberImportWizard::onReset);
    connect(ui->twFiles, &QTreeWidget::itemSelectionChanged, this, &GerberImportWizard::updateButtons);
    const Preferences* prefs = theApp.preferences;
    ui->cbInvert->setChecked(!prefs || prefs->GerberInvertCopper);
    ui->cbFill->setChecked(!prefs || prefs->GerberFillLayers);
    ui->cbFill->hide();
    addFiles(paths);
}

GerberImportWizard::~GerberImportWizard() = default;

void GerberImportWizard::addFiles(const QStringList& paths)
{
    set.addFiles(paths);
    rebuildRows();
    updateNotes();
    updateButtons();
}

void GerberImportWizard::rebuildRows()
{
    set.sort();
    ui->twFiles->clear();
    for (const GerberFileEntry& e : std::as_const(set.entries))
        addRow(e);
    if (!columnsSized && !set.entries.isEmpty()) {
        columnsSized = true;
        ui->twFiles->resizeColumnToContents(1);
        // Wide enough for the combo boxes and for the text of a missing file.
        const int missingText = ui->twFiles->fontMetrics().horizontalAdvance(tr("File not found")) + 16;
        if (widestCombo > 0) ui->twFiles->setColumnWidth(2, std::max(widestCombo, missingText));
    }
}

void GerberImportWizard::addRow(const GerberFileEntry& e)
{
    auto* item = new QTreeWidgetItem(ui->twFiles);
    item->setText(0, QFileInfo(e.path).fileName());
    item->setToolTip(0, e.path);
    QString detected = roleText(e);
    if (e.negativePolarity) {
        detected += QStringLiteral("  ") + QChar(0x26A0);
        item->setToolTip(1,
            tr("This file declares negative polarity: it describes where material is absent, so the "
               "imported shapes are the complement of the intended image."));
    }
    item->setText(1, detected);
    if (!e.exists) {
        item->setText(2, tr("File not found"));
        item->setDisabled(true);
        return;
    }
    QComboBox* combo = makeLayerCombo(e.layer);
    ui->twFiles->setItemWidget(item, 2, combo);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, item](int index) {
        const int row = ui->twFiles->indexOfTopLevelItem(item);
        if (row >= 0 && row < set.entries.size()) set.entries[row].layer = index;
    });
}

QComboBox* GerberImportWizard::makeLayerCombo(int layer)
{
    auto* combo = new QComboBox(ui->twFiles);
    const QSize iconSize(30, 20);
    combo->setIconSize(iconSize);
    for (int i = 0; i < PcbFileSet::LayerCount; ++i) {
        const Layer* setting = theApp.GetCutSetting(i);
        QIcon icon;
        if (i < theApp.layerIconsA.size() && !theApp.layerIconsA.at(i).isNull()) {
            icon = theApp.layerIconsA.at(i);
        } else {
            QPixmap swatch(iconSize);
            swatch.fill(setting ? setting->colour : PaletteColour(i));
            icon = QIcon(swatch);
        }
        QString name = setting ? setting->name : QString();
        if (name.isEmpty()) name = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        combo->addItem(icon, name);
    }
    combo->setCurrentIndex(layer);
    combo->ensurePolished();
    const int width = combo->sizeHint().width();
    widestCombo = std::max(widestCombo, width);
    combo->view()->setMinimumWidth(width);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(1);
    return combo;
}

void GerberImportWizard::updateNotes()
{
    QStringList lines;
    const int missing = set.missingCount();
    if (missing > 0)
        lines << tr("%1 file(s) listed by the job file could not be found and will be skipped.").arg(missing);
    const float w = theApp.workArea.viewSize.width;
    const float h = theApp.workArea.viewSize.height;
    if (set.boardWidth > 0 && set.boardHeight > 0 && w > 0 && h > 0
        && (set.boardWidth > w || set.boardHeight > h))
        lines << tr("The board is %1 x %2 mm, larger than the current workspace (%3 x %4 mm).")
                     .arg(double(set.boardWidth), 0, 'f', 1)
                     .arg(double(set.boardHeight), 0, 'f', 1)
                     .arg(double(w), 0, 'f', 1)
                     .arg(double(h), 0, 'f', 1);
    ui->lblNotes->setText(lines.join(QLatin1Char('\n')));
    ui->lblNotes->setVisible(!lines.isEmpty());
}

void GerberImportWizard::updateButtons()
{
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(set.existingCount() > 0);
    ui->pbRemove->setEnabled(!ui->twFiles->selectedItems().isEmpty());
    ui->pbReset->setEnabled(!set.entries.isEmpty());
    const bool outline = set.hasOutline();
    ui->cbInvert->setEnabled(outline);
    ui->cbInvert->setToolTip(outline
            ? tr("Adds a copy of the board outline to each copper layer, so a filled layer "
                 "becomes the copper to remove rather than the copper that remains.")
            : tr("Needs a board outline (Profile / Edge Cuts) file in the set"));
}

void GerberImportWizard::onAddFiles()
{
    Preferences* prefs = theApp.preferences;
    int filter = 0;
    const QStringList chosen
        = RunExternalFileDialog(this, tr("Add PCB files"), { tr("PCB files (%1)").arg(fileFilterPatterns()) },
            &filter, prefs ? prefs->LastImportPath : QString(), OpenFiles);
    if (chosen.isEmpty()) return;
    if (prefs) prefs->LastImportPath = QFileInfo(chosen.first()).absolutePath();
    addFiles(chosen);
}

void GerberImportWizard::onRemove()
{
    QList<int> rows;
    for (QTreeWidgetItem* item : ui->twFiles->selectedItems())
        rows << ui->twFiles->indexOfTopLevelItem(item);
    set.removeEntries(rows);
    rebuildRows();
    updateNotes();
    updateButtons();
}

void GerberImportWizard::onReset()
{
    for (int row = 0; row < ui->twFiles->topLevelItemCount() && row < set.entries.size(); ++row)
        if (auto* combo
            = qobject_cast<QComboBox*>(ui->twFiles->itemWidget(ui->twFiles->topLevelItem(row), 2)))
            combo->setCurrentIndex(PcbFileSet::defaultLayer(set.entries.at(row)));
}

void GerberImportWizard::saveChoices()
{
    if (!theApp.preferences) return;
    set.saveChoices(ui->cbInvert->isChecked(), ui->cbFill->isChecked());
    if (savePreferences) savePreferences();
}

QList<GerberFileEntry> GerberImportWizard::filesToImport() const
{
    return set.filesToImport(ui->cbInvert->isChecked());
}

void GerberImportWizard::accept()
{
    saveChoices();
    QDialog::accept();
}
