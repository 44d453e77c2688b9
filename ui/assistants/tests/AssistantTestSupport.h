#pragma once

// The main window as the assistants see it, over the tool fixture's project
// and selection. Its boolean and align commands are stand-ins that change
// the project through the global history the way the real ones do: the
// boolean replaces the first two selected shapes by one result in one step,
// an alignment moves the shapes in one step, and nothing is recorded when
// there is nothing to do.
#include "editor/tests/ToolTestSupport.h"

#include "app/widgets/MessageBoxes.h"
#include "controls/HoverPushButton.h"
#include "core/LaserEventDelivery.h"
#include "ui/assistants/AssistantHost.h"
#include "undo/UndoNode.h"

#include <QDir>
#include <QEnterEvent>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>

class FakeAssistantHost : public AssistantHost
{
public:
    FakeAssistantHost(FakeToolMainWindow& window, Project& project)
        : window(window)
        , project(project)
    {
    }

    QList<Shape*> SelectedShapes() const override { return window.selection.shapes; }
    void SetSelection(const QList<Shape*>& shapes) override
    {
        window.SetSelection(shapes);
        selectionsSet << shapes;
    }
    bool BooleanOfSelection(int kind) override
    {
        kinds << kind;
        const QList<Shape*> shapes = window.selection.shapes;
        if (shapes.size() < 2 || !booleanHasResult) return false;
        auto* result = new RectShape;
        result->Rx = 1.0f + float(kind);
        result->Ry = 1.0f;
        result->SetLayer(shapes[0]->GetLayer());
        // Which operand came first shows in the result, as a subtraction's does.
        result->Transform = shapes[0]->Transform;
        UndoManager::Instance().Push(new Replace(project, window, shapes[0], shapes[1], result));
        return true;
    }
    void Align(AlignCommand command) override
    {
        aligned << command;
        const QList<Shape*> shapes = window.selection.shapes;
        if (shapes.size() < 2) return;
        Shape* target = shapes.last();
        const Rect2 to = target->GetBounds();
        auto* step = new Move(QStringLiteral("Align lefts"));
        for (Shape* s : shapes.mid(0, shapes.size() - 1)) {
            const Rect2 from = s->GetBounds();
            Point2 d(0, 0);
            switch (command) {
            case AlignCommand::Left:
                d.x = to.x - from.x;
                break;
            case AlignCommand::Top:
                d.y = (to.Bottom()) - (from.Bottom());
                break;
            default:
                d.x = (to.x + to.width / 2) - (from.x + from.width / 2);
                break;
            }
            if (d.x != 0.0f || d.y != 0.0f) step->moves.append({ s, d });
        }
        if (step->moves.isEmpty()) {
            delete step;
            return;
        }
        step->Redo();
        UndoManager::Instance().Push(step);
    }
    void OpenDocumentation(const QString& topic) override { topics << topic; }
    void SetToolMode(int mode) override { toolModes << mode; }

    FakeToolMainWindow& window;
    Project& project;
    bool booleanHasResult = true;
    QList<int> kinds;
    QList<AlignCommand> aligned;
    QList<QList<Shape*>> selectionsSet;
    QStringList topics;
    QList<int> toolModes;

private:
    // The two operands out, the result in (and selected); undo swaps back.
    class Replace : public UndoNode
    {
    public:
        Replace(Project& project, FakeToolMainWindow& window, Shape* a, Shape* b, Shape* result)
            : project(project)
            , window(window)
            , a(a)
            , b(b)
            , result(result)
        {
            Redo();
        }
        ~Replace() override
        {
            if (applied) {
                delete a;
                delete b;
            } else {
                delete result;
            }
        }
        QString DisplayName() const override { return QStringLiteral("Weld shapes"); }
        void Redo() override
        {
            project.RemoveShape(a, false);
            project.RemoveShape(b, false);
            project.AddShape(result, false);
            window.selection.Set({ result });
            applied = true;
        }
        void Undo() override
        {
            project.RemoveShape(result, false);
            project.AddShape(a, false);
            project.AddShape(b, false);
            window.selection.Set({ a, b });
            applied = false;
        }

        Project& project;
        FakeToolMainWindow& window;
        Shape* a;
        Shape* b;
        Shape* result;
        bool applied = false;
    };

    class Move : public UndoNode
    {
    public:
        explicit Move(const QString& name)
            : name(name)
        {
        }
        QString DisplayName() const override { return name; }
        void Redo() override
        {
            for (const auto& [shape, d] : moves)
                shape->Translate(d);
        }
        void Undo() override
        {
            for (const auto& [shape, d] : moves)
                shape->Translate(Point2(-d.x, -d.y));
        }
        QString name;
        QList<std::pair<Shape*, Point2>> moves;
    };
};

// The widget as it looks, written to QM_SCREENSHOT_DIR when that is set
// (for a look at the forms under a real display).
inline void SavePicture(const QImage& picture, const char* name)
{
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
}

inline void SavePicture(QWidget* widget, const char* name)
{
    SavePicture(widget->grab().toImage(), name);
}

// Stands in for the main window as the receiver of application events.
class EventRecorder : public QObject
{
public:
    EventRecorder() { MainWindowReceiver = this; }
    ~EventRecorder() override { MainWindowReceiver = nullptr; }
    bool event(QEvent* e) override
    {
        if (e->type() < QEvent::Type(1000)) return QObject::event(e);
        types.append(int(e->type()));
        return true;
    }
    int Count(int type) const { return int(types.count(type)); }
    QList<int> types;
};

// Answers every message box with its default button and keeps the requests.
class MessageRecorder : public MessageBoxResponder
{
public:
    MessageRecorder() { SetMessageBoxResponder(this); }
    ~MessageRecorder() override { SetMessageBoxResponder(nullptr); }
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        return request.defaultIndex < 0 ? 0 : request.defaultIndex;
    }
    QStringList titles;
};

// The pointer resting on a hover button: an enter event, then its 200 ms
// timer's trigger, which the button's own slots have handled once it is seen.
inline void RestOn(QWidget* button)
{
    auto* hover = qobject_cast<HoverPushButton*>(button);
    ASSERT_NE(hover, nullptr) << "not a hover button";
    QSignalSpy triggered(hover, &HoverPushButton::HoverTrigger);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(button, &enter);
    ASSERT_TRUE(triggered.wait(10000));
}

inline void Leave(QWidget* button)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
}

class AssistantFixture : public ToolFixture
{
protected:
    // A closed polyline of n primitives, a regular n-gon of the radius about
    // the centre.
    PathShape* AddPolygonPath(int n, Point2 centre, float radius)
    {
        auto* p = new PathShape;
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * float(i) / float(n);
            p->AddVert(Point2(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)));
        }
        for (int i = 0; i < n; ++i)
            p->AddPrim(Prim::Line, i, (i + 1) % n);
        Add(p);
        return p;
    }
    // Takes shapes of one round of a table out again.
    void Discard(const QList<Shape*>& shapes)
    {
        window.selection.Set({});
        UndoManager::Instance().Clear();
        for (Shape* s : shapes) {
            project.RemoveShape(s, false);
            delete s;
        }
    }
    bool InProject(Shape* s) const
    {
        ProjectPage* page = project.CurrentPage();
        for (MinNode* n = page ? page->shapes.head : nullptr; n; n = n->next)
            if (n == s) return true;
        return false;
    }

    FakeAssistantHost host { window, project };
};
