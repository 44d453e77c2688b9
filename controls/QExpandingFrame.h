#pragma once

#include <QFrame>
#include <QParallelAnimationGroup>

class QToolButton;
class QVBoxLayout;

// A titled frame whose content folds open and shut under a checkable header
// button. The content's maximum height is animated, and every step lets the
// surrounding layouts follow at once. A frame with nothing in its content
// springs back shut.
class QExpandingFrame : public QFrame
{
    Q_OBJECT

public:
    explicit QExpandingFrame(QWidget* parent = nullptr, bool expanded = false);

    void setTitle(const QString& title);
    void addContentWidget(QWidget* widget);

    QToolButton* headerButton() const { return m_headerButton; }
    QWidget* content() const { return m_content; }
    int expandedHeight() const { return m_expandedHeight; }
    bool isExpanded() const;

    QString headerStyle = QStringLiteral("QToolButton { border: none; background: transparent; }");
    int duration = 300; // ms

signals:
    void expandedChanged(bool expanded);

private:
    void buildAnimation();
    void onHeaderToggled(bool checked);
    void onAnimationFinished();
    void refreshExpandedHeight();
    bool hasContent() const;

    QParallelAnimationGroup m_animationGroup;
    int m_expandedHeight = 0;
    QToolButton* m_headerButton = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_layout = nullptr;
};
