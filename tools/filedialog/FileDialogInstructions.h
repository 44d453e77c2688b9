#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What KXFileDialog is asked to show: the instruction file the main program
// writes, one "letter:value" line each after the "KXDLG" marker.
class FileDialogInstructions
{
public:
    // The lengths a value is cut to.
    static constexpr int TitleLength = 253;
    static constexpr int SuffixLength = 30;
    static constexpr int FiltersLength = 4093;
    static constexpr int PathLength = 259;
    // Longer lines are read in pieces of this many characters, each a line of its own.
    static constexpr int LinePieceLength = 4095;

    // Never fails: lines it does not understand are skipped.
    static FileDialogInstructions parse(const QByteArray& text);

    // Qt name filters, one per display text and pattern list; a display text
    // that already ends in its patterns is kept as it is.
    QStringList nameFilters() const;

    qint64 owner = 0; // H: native window of the asking window, 0 for none
    bool save = false; // M: only "S" saves
    bool severalFiles = false; // O: only "M" lets several files be chosen
    QString title; // T
    QString defaultSuffix; // E: without dot
    QStringList filterFields; // F: display texts and pattern lists alternating
    int filterIndex = 0; // I: counted from 0
    QString folder; // P
    QString fileName; // N

private:
    void take(QChar letter, const QString& value);
};
