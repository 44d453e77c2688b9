#pragma once

#include <functional>

class QWidget;

// Makes multi-page PDF and Illustrator imports ask for their page, with the
// window as the prompt's parent.
void InstallPdfPagePrompt(QWidget* window);

// The zero-based page of a multi-page import, or -1 when the user cancelled.
// With Ctrl held no prompt shows: the import takes the page after the one
// imported last (from any file), staying on the file's last page. last holds
// that page (-1 before the first) and is updated.
int ChoosePdfPage(int pageCount, bool ctrlHeld, int& last, const std::function<int(int pageCount)>& ask);
