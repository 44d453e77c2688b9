#include "shapes/text/LayOutTexts.h"

#include "shapes/GroupShape.h"
#include "shapes/ImportBudget.h"
#include "shapes/LeaveOutShapes.h"
#include "shapes/PathShape.h"
#include "shapes/text/TextShape.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <vector>

TextsLeftOut LayOutTexts(const QList<Shape*>& roots, const TextLayoutSteps& steps)
{
    TextsLeftOut left;
    // Each text with the root it lies in.
    std::vector<std::pair<TextShape*, Shape*>> texts;
    for (Shape* root : roots) {
        std::vector<Shape*> pending;
        if (root) pending.push_back(root);
        while (!pending.empty()) {
            Shape* s = pending.back();
            pending.pop_back();
            if (s->GetType() == ShapeType::Text) {
                // The readers link a text to its path before its layout: one
                // whose path is not there (a damaged file) is laid out as it
                // will be drawn, within the bound.
                if (s->HasFlag(Shape::OutlineDirty)) texts.emplace_back(static_cast<TextShape*>(s), root);
            } else if (s->GetType() == ShapeType::Group) {
                // Pushed last to first: the walk takes them in order.
                const size_t at = pending.size();
                for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
                    pending.push_back(static_cast<Shape*>(n));
                std::reverse(pending.begin() + std::ptrdiff_t(at), pending.end());
            }
        }
    }
    const qint64 total = qint64(texts.size());
    // The texts laid out so far, by their stored text: a copy of one takes
    // its outline instead of drawing the same glyphs again (its points are
    // the other's until one of them changes), and costs the characters it
    // shows.
    QHash<QString, TextShape*> laidOut;
    size_t laid = 0;
    for (; laid < texts.size(); ++laid) {
        if (steps.progress) steps.progress(qint64(laid), total);
        TextShape* text = texts[laid].first;
        TextShape* like = laidOut.value(text->Text);
        if (like && text->LaysOutAs(*like)) {
            if (!ImportBudget::CountLayout(0, qint64(text->Text.size()) * ImportBudget::CharacterSteps))
                break;
            text->ShareLayout(*like);
            continue;
        }
        text->GetPath();
        if (ImportBudget::LayoutStopped()) break;
        if (text->Generated && !text->HasFlag(Shape::OutlineDirty)) laidOut.insert(text->Text, text);
    }
    left.texts = total - qint64(laid);
    QSet<Shape*> givenUp;
    for (size_t k = laid; k < texts.size(); ++k) {
        Shape* gone = texts[k].first;
        Shape* root = texts[k].second;
        // A root already given up holds no text any more.
        if (givenUp.contains(root)) continue;
        while (gone != root) {
            auto* group = static_cast<GroupShape*>(gone->Parent);
            group->RemoveChild(gone, false);
            if (steps.discard)
                steps.discard(gone);
            else
                LeaveOutShape(gone);
            if (group->Children.head) {
                // The groups above measure without it.
                for (Shape* above = group; above; above = above->Parent)
                    above->Flags |= Shape::BoundsDirty | Shape::HullBoundsDirty;
                break;
            }
            gone = group;
        }
        if (gone == root) {
            givenUp.insert(root);
            left.roots.append(root);
        }
    }
    return left;
}

PastedLayout LayOutPastedText(TextShape& text)
{
    // A text the user pastes, one text asked for, may take four times the
    // work of a file's texts beside their reading: the weld of a line of
    // 10,000 characters a text tool's height tall.
    ImportBudget budget({}, text.Text.size());
    budget.SetLimits(budget.MemoryLimit(), 4 * ImportBudget::BaseWork);
    budget.AddText(text.Text.size());
    const ImportBudget::Counting counting(budget);
    text.GetPath();
    if (budget.Stopped()) return PastedLayout::TooCostly;
    return budget.UnweldedTexts() > 0 ? PastedLayout::Unwelded : PastedLayout::Whole;
}
