#pragma once

class QWidget;

// Makes multi-page PDF and Illustrator imports ask for their page, with the
// window as the prompt's parent. With Ctrl held no prompt shows: each import
// of a file takes its next page, staying on the last.
void InstallPdfPagePrompt(QWidget* window);
