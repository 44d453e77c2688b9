#pragma once

#include <QDialog>

#include <memory>

class AssistantHost;
enum class AlignCommand;

namespace Ui {
class AlignToolsHelper;
}

// "Align Tools Helper": tries the main window's seven alignments on the
// selection. Pressing a button, or resting on it for 200 ms, applies its
// alignment as the newest undo step, after taking back the one applied
// before; OK keeps the last one and rejecting takes it back.
class AlignToolsHelper : public QDialog
{
    Q_OBJECT

public:
    enum Alignment
    {
        None = 0,
        Left = 1,
        Right = 2,
        Top = 3,
        Bottom = 4,
        Center = 5,
        VerticalCenters = 6,
        HorizontalCenters = 7,
    };

    explicit AlignToolsHelper(AssistantHost& host, QWidget* parent = nullptr);
    ~AlignToolsHelper() override;

    int CurrentAlignment() const { return current; }
    bool AlignmentApplied() const { return applied; }

public slots:
    void doAlignTop();
    void doAlignBottom();
    void doAlignLeft();
    void doAlignRight();
    void doAlignCenter();
    void doAlignHCenter();
    void doAlignVCenter();
    void on_AlignToolsHelper_rejected();

private:
    void Apply(Alignment wanted, AlignCommand command);

    std::unique_ptr<Ui::AlignToolsHelper> ui;
    AssistantHost& host;
    bool applied = false;
    Alignment current = None;
};
