#include "mainwindow/MainWindowPdfPrompt.h"

#include "formats/pdf/PDFTranslator.h"
#include "ui/widgets/NumericEntryDialog.h"

#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <algorithm>

void InstallPdfPagePrompt(QWidget* window)
{
    QPointer<QWidget> parent(window);
    // The page last imported from each file.
    auto last = std::make_shared<QHash<QString, int>>();
    SetPdfPageChooser([parent, last](int pageCount, const QString& filePath) {
        int page = 0;
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) {
            const auto found = last->constFind(filePath);
            page = found == last->constEnd() ? 0 : std::min(*found + 1, pageCount - 1);
        } else {
            page = AskPdfPage(parent.data(), pageCount);
            if (page < 0) return -1;
        }
        last->insert(filePath, page);
        return page;
    });
}
