/*
 * Installs the page chooser for PDF imports, which asks the user or, with Ctrl held, steps on from
 * the page taken last.
 */
#include "mainwindow/document/PdfPagePrompt.h"

#include "formats/pdf/PDFTranslator.h"
#include "ui/widgets/NumericEntryDialog.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>

int ChoosePdfPage(int pageCount, bool ctrlHeld, int& last, const std::function<int(int pageCount)>& ask)
{
    int page = 0;
    if (ctrlHeld) {
        // pageCount must be at least 1. Three pages and last at -1 give 0, 1, 2, then 2 again.
        page = std::clamp(last + 1, 0, pageCount - 1);
    } else {
        page = ask(pageCount);
        // A cancelled prompt leaves last as it was.
        if (page < 0) return -1;
        page = std::min(page, pageCount - 1);
    }
    last = page;
    return page;
}

void InstallPdfPagePrompt(QWidget* window)
{
    QPointer<QWidget> parent(window);
    // Shared by all copies of the chooser, so the page carries over between imports.
    auto last = std::make_shared<int>(-1);
    SetPdfPageChooser([parent, last](int pageCount, const QString&) {
        const bool ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
        return ChoosePdfPage(
            pageCount, ctrl, *last, [&parent](int count) { return AskPdfPage(parent.data(), count); });
    });
}
