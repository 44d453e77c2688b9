#pragma once

#include "shapes/text/BrailleShape.h"

#include <QWidget>

#include <memory>

class QNumEntry;

namespace Ui {
class BrailleWidget;
}

// The text, translation table and dot grid of one Braille shape, with the
// cells previewed as Unicode Braille. Every change is written into the bound
// shape at once; the dialog around it puts the shape back when it closes.
class BrailleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BrailleWidget(QWidget* parent = nullptr);
    ~BrailleWidget() override;

    void setShape(BrailleShape* shape);
    BrailleShape* shape() const { return bound; }
    bool isModified() const;
    const BrailleSettings& currentSettings() const { return current; }
    const BrailleSettings& initialSettings() const { return initial; }

    void applyChanges();

private:
    void updatePreview();

    std::unique_ptr<Ui::BrailleWidget> ui;
    BrailleShape* bound = nullptr;
    BrailleSettings initial;
    BrailleSettings current;
    bool updating = false;
};
