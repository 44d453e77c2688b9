#include "shapes/text/TextLayoutGauge.h"

#include "shapes/GroupShape.h"
#include "shapes/LeaveOutShapes.h"
#include "shapes/PathShape.h"
#include "shapes/text/TextShape.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <vector>

namespace {

thread_local TextLayoutGauge* current = nullptr;

} // namespace

TextLayoutGauge::TextLayoutGauge()
    : previous(current)
{
    current = this;
}

TextLayoutGauge::~TextLayoutGauge()
{
    if (current == this) current = previous;
}

bool TextLayoutGauge::Count(qint64 points, qint64 steps)
{
    TextLayoutGauge* gauge = current;
    if (!gauge) return true;
    if (gauge->stopped) return false;
    if (!gauge->Take(points, steps)) gauge->stopped = true;
    return !gauge->stopped;
}

bool TextLayoutGauge::Stopping()
{
    return current && current->stopped;
}

void TextLayoutGauge::Laying(const QString& text)
{
    TextLayoutGauge* gauge = current;
    if (!gauge || gauge->granted >= MaxAllowance || text.isEmpty()) return;
    if (gauge->seen.contains(text.constData())) return;
    gauge->seen.insert(text.constData());
    const qint64 bytes = std::min(MaxAllowance - gauge->granted, qint64(text.size()) * BytesPerCharacter);
    gauge->granted += bytes;
    gauge->Grant(bytes);
}

TextLayoutLimit::TextLayoutLimit(qint64 bytesRead)
    : maxPoints((BaseBytes + BytesPerByte * std::max<qint64>(bytesRead, 0)) / PointBytes)
    , maxSteps(BaseSteps + StepsPerByte * std::max<qint64>(bytesRead, 0))
{
}

TextLayoutLimit::TextLayoutLimit(qint64 maxPoints, qint64 maxSteps)
    : maxPoints(maxPoints)
    , maxSteps(maxSteps)
{
}

bool TextLayoutLimit::Take(qint64 morePoints, qint64 moreSteps)
{
    points += morePoints;
    steps += moreSteps;
    return points <= maxPoints && steps <= maxSteps;
}

TextLayoutGauge* TextLayoutGauge::Current()
{
    return current;
}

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
                // A text that is to follow a path not linked yet is laid out
                // once it is.
                const bool waits = s->HasFlag(Shape::UsesShape) && !s->LinkedShape();
                if (s->HasFlag(Shape::OutlineDirty) && !waits)
                    texts.emplace_back(static_cast<TextShape*>(s), root);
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
    // its outline instead of drawing the same glyphs again, and counts its
    // points as its own.
    QHash<QString, TextShape*> laidOut;
    size_t laid = 0;
    for (; laid < texts.size(); ++laid) {
        if (steps.progress) steps.progress(qint64(laid), total);
        TextShape* text = texts[laid].first;
        TextShape* like = laidOut.value(text->Text);
        if (like && text->LaysOutAs(*like)) {
            if (!TextLayoutGauge::Count(like->Generated->verts().size(), 0)) break;
            text->ShareLayout(*like);
            continue;
        }
        text->GetPath();
        if (TextLayoutGauge::Stopping()) break;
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

bool LayOutPastedText(TextShape& text)
{
    TextLayoutLimit limit(text.Text.size());
    text.GetPath();
    return !limit.Stopped();
}
