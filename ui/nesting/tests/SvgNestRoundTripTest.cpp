// The round trip through an external nesting page, with the page played by
// the test: when the waiting box shows, the exported file is read and a
// "nested" file written that wraps chosen paths in moved groups, as such a
// page saves its result; the open dialog then hands that file back.

#include "ui/nesting/SvgNestRoundTrip.h"

#include "nesting/tests/NestingTestShapes.h"

#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "core/CutRegistry.h"
#include "project/Project.h"
#include "shapes/Shape.h"
#include "undo/UndoManager.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <functional>

using namespace testshapes;

namespace {

struct Bounds
{
    float left = 0, bottom = 0, right = 0, top = 0;
};

// The extent of every coordinate pair of a path's "d" text.
Bounds PathDataBounds(const QString& d)
{
    QList<float> numbers;
    static const QRegularExpression number(QStringLiteral("-?[0-9]*\\.?[0-9]+(e-?[0-9]+)?"));
    for (auto it = number.globalMatch(d); it.hasNext();)
        numbers << it.next().captured().toFloat();
    Bounds b { 1e9f, 1e9f, -1e9f, -1e9f };
    for (int i = 0; i + 1 < numbers.size(); i += 2) {
        b.left = std::min(b.left, numbers[i]);
        b.right = std::max(b.right, numbers[i]);
        b.bottom = std::min(b.bottom, numbers[i + 1]);
        b.top = std::max(b.top, numbers[i + 1]);
    }
    return b;
}

QList<QDomElement> Paths(const QDomDocument& document)
{
    QList<QDomElement> out;
    const QDomNodeList list = document.elementsByTagName(QStringLiteral("path"));
    for (int i = 0; i < list.size(); ++i)
        out << list.at(i).toElement();
    return out;
}

Rect2 WorldBounds(Shape* shape)
{
    shape->InvalidateAll();
    return shape->GetBounds();
}

double Determinant(const Matrix2& m)
{
    return double(m.m11) * m.m22 - double(m.m12) * m.m21;
}

class SvgNestRoundTripTest : public ::testing::Test, public MessageBoxResponder, public FileDialogResponder
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        theApp.cutRegistry = &registry;
        project.MakeCurrent();
        theApp.undoManager = &history;
        SetMessageBoxResponder(this);
        SetFileDialogResponder(this);
        SvgNestRoundTrip::SetUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        trip.downloadsFolder = folder.path();
        trip.spacing = 0.0f;
        nestedPath = folder.filePath(QStringLiteral("nested.svg"));
    }
    void TearDown() override
    {
        SvgNestRoundTrip::SetUrlOpener(nullptr);
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        history.Clear();
        theApp.undoManager = &UndoManager::Instance();
        theApp.cutRegistry = nullptr;
    }

    // The waiting box: the exported file exists now and the page "nests" it.
    int answer(const MessageRequest& request) override
    {
        boxes << request;
        clipboard = QGuiApplication::clipboard()->text();
        QFile file(QDir::fromNativeSeparators(clipboard));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << clipboard.toStdString();
        EXPECT_TRUE(exported.setContent(file.readAll()));
        if (page) {
            QDomDocument nested = page(exported);
            QFile out(nestedPath);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(nested.toByteArray());
        }
        return 0;
    }
    QStringList answer(const FileDialogRequest& request) override
    {
        dialogs << request;
        return chosen;
    }

    Shape* Add(std::unique_ptr<PathShape> shape)
    {
        Shape* s = shape.release();
        project.AddShape(s, true);
        selection.append(s);
        return s;
    }

    // The exported path whose outline starts left of x, as the id text.
    QString IdLeftOf(float x) const
    {
        for (const QDomElement& path : Paths(exported))
            if (PathDataBounds(path.attribute("d")).left < x) return path.attribute("id");
        return {};
    }

    // A page that moves the paths with the given ids: each is wrapped in a
    // group with the transform, keeping its own attributes.
    static std::function<QDomDocument(const QDomDocument&)> Moving(
        std::function<QString(const QDomDocument&)> ids, QString transform)
    {
        return [ids, transform](const QDomDocument& in) {
            QDomDocument out = in.cloneNode(true).toDocument();
            const QStringList wanted = ids(in).split(',');
            for (QDomElement path : Paths(out)) {
                if (!wanted.contains(path.attribute("id"))) continue;
                QDomElement group = out.createElement(QStringLiteral("g"));
                group.setAttribute(QStringLiteral("transform"), transform);
                path.parentNode().replaceChild(group, path);
                group.appendChild(path);
            }
            return out;
        };
    }

    void Run() { trip.Run(selection); }

    QTemporaryDir folder;
    CutRegistry registry;
    Project project;
    UndoManager history;
    PreferencesScope scope;
    Preferences& prefs = scope.preferences;
    QList<Shape*> selection;
    SvgNestRoundTrip trip;

    QList<MessageRequest> boxes;
    QList<FileDialogRequest> dialogs;
    QList<QUrl> opened;
    QString clipboard;
    QDomDocument exported;
    std::function<QDomDocument(const QDomDocument&)> page;
    QString nestedPath;
    QStringList chosen;
};

TEST_F(SvgNestRoundTripTest, ExportedOutlinesGrowByHalfTheSpacingAndCarryTheirOwnIds)
{
    const struct
    {
        float spacing;
        float grown;
    } cases[] = { { 1.0f, 0.5f }, { 0.0f, 0.0f }, { 3.0f, 1.5f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spacing);
        selection.clear();
        boxes.clear();
        Add(Rect(0, 0, 10, 10));
        Add(Rect(40, 0, 60, 5));
        trip.spacing = c.spacing;
        Run();
        ASSERT_EQ(boxes.size(), 1);
        const QList<QDomElement> paths = Paths(exported);
        ASSERT_EQ(paths.size(), 2);
        const Bounds a = PathDataBounds(paths[0].attribute("d"));
        const Bounds b = PathDataBounds(paths[1].attribute("d"));
        const Bounds& first = a.left < b.left ? a : b;
        const Bounds& second = a.left < b.left ? b : a;
        EXPECT_NEAR(first.left, -c.grown, 1e-3f);
        EXPECT_NEAR(first.bottom, -c.grown, 1e-3f);
        EXPECT_NEAR(first.right, 10 + c.grown, 1e-3f);
        EXPECT_NEAR(first.top, 10 + c.grown, 1e-3f);
        EXPECT_NEAR(second.left, 40 - c.grown, 1e-3f);
        EXPECT_NEAR(second.top, 5 + c.grown, 1e-3f);
        // Drawn shapes all have the same import id; the file tells them apart.
        EXPECT_GT(paths[0].attribute("id").toInt(), 0);
        EXPECT_GT(paths[1].attribute("id").toInt(), 0);
        EXPECT_NE(paths[0].attribute("id"), paths[1].attribute("id"));
    }
}

TEST_F(SvgNestRoundTripTest, ThePageAndTheBoxAndTheDialogAsTheUserMeetsThem)
{
    Add(Rect(0, 0, 10, 10));
    chosen = {};
    Run();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QString::fromLatin1(SvgNestRoundTrip::DefaultPageAddress)));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Waiting for nesting..."));
    EXPECT_EQ(boxes[0].text,
        QStringLiteral("The filename to import has been copied to the Clipboard.  Click OK when "
                       "nesting is complete."));
    EXPECT_EQ(clipboard, QDir::toNativeSeparators(folder.filePath(QStringLiteral("QuenmarkNest.svg"))));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Import Nested SVG"));
    EXPECT_EQ(dialogs[0].filters, QStringList { QStringLiteral("SVG files (*.svg)") });
    EXPECT_EQ(dialogs[0].folder, folder.path());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("QuenmarkNest.svg"))))
        << "deleted after the run";
}

TEST_F(SvgNestRoundTripTest, APartWithHolesExportsOneOutlineAndWhatIsInsideMovesWithIt)
{
    auto ring = Rect(0, 0, 30, 30);
    AddRectRun(*ring, 10, 10, 20, 20);
    Shape* part = Add(std::move(ring));
    Shape* inside = Add(Rect(13, 13, 17, 17));
    Shape* other = Add(Rect(50, 0, 60, 10));
    page = Moving([this](const QDomDocument&) { return IdLeftOf(1.0f); }, QStringLiteral("translate(10,20)"));
    chosen = { nestedPath };
    Run();
    EXPECT_EQ(Paths(exported).size(), 2) << "the ring's hole and the shape in it are not exported";

    EXPECT_EQ(history.UndoText(), QStringLiteral("Nest Shapes"));
    const Rect2 moved = WorldBounds(part);
    EXPECT_NEAR(moved.x, 10.0f, 1e-4f);
    EXPECT_NEAR(moved.y, -20.0f, 1e-4f);
    EXPECT_NEAR(WorldBounds(inside).x, 23.0f, 1e-4f);
    EXPECT_NEAR(WorldBounds(inside).y, -7.0f, 1e-4f);
    EXPECT_NEAR(WorldBounds(other).x, 50.0f, 1e-4f) << "not returned moved: stays";
    EXPECT_NEAR(WorldBounds(other).y, 0.0f, 1e-4f);

    history.Undo();
    EXPECT_NEAR(WorldBounds(part).x, 0.0f, 1e-4f);
    EXPECT_NEAR(WorldBounds(inside).y, 13.0f, 1e-4f);
    EXPECT_FALSE(history.CanUndo()) << "one step";
}

// The page works in the file's y-down frame, which the mirror flags turn:
// its translation by (10, 20) comes back with the signs of the flags, and a
// part is never mirrored by the trip.
TEST_F(SvgNestRoundTripTest, ThePagesMovementIsTakenBackThroughTheMirrorFlags)
{
    const struct
    {
        bool mirrorX, mirrorY;
        QString transform;
        float dx, dy;
    } cases[] = {
        { false, false, "translate(10,20)", 10, -20 },
        { true, false, "translate(10,20)", -10, -20 },
        { false, true, "translate(10,20)", 10, 20 },
        { true, true, "translate(10,20)", -10, 20 },
        { false, false, "translate(10 20) rotate(90)", 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            c.transform.toStdString() + (c.mirrorX ? " mirror x" : "") + (c.mirrorY ? " mirror y" : ""));
        prefs.mirrorX = c.mirrorX;
        prefs.mirrorY = c.mirrorY;
        selection.clear();
        Shape* part = Add(Polyline({ { 0, 0 }, { 8, 0 }, { 0, 4 } }, true));
        const float area = static_cast<PathShape*>(part)->SignedArea(nullptr);
        page = Moving([](const QDomDocument& in) { return Paths(in).value(0).attribute("id"); }, c.transform);
        chosen = { nestedPath };
        Run();
        const Matrix2 placed = part->GetWorldTransform();
        EXPECT_GT(Determinant(placed), 0.0) << "turned, never mirrored";
        EXPECT_GT(static_cast<PathShape*>(part)->SignedArea(&placed) * area, 0.0f);
        if (c.transform.contains("rotate")) {
            // A quarter turn in the page's y-down frame is one the other way
            // round in the design: (8, 0) ends 8 below the origin's image.
            const Point2 origin = placed.Map(Point2(0, 0));
            const Point2 tip = placed.Map(Point2(8, 0));
            EXPECT_NEAR(tip.x - origin.x, 0.0f, 1e-4f);
            EXPECT_NEAR(tip.y - origin.y, -8.0f, 1e-4f);
            EXPECT_NEAR(origin.x, 10.0f, 1e-4f);
            EXPECT_NEAR(origin.y, -20.0f, 1e-4f);
        } else {
            EXPECT_NEAR(placed.dx, c.dx, 1e-4f);
            EXPECT_NEAR(placed.dy, c.dy, 1e-4f);
        }
        history.Clear();
    }
}

TEST_F(SvgNestRoundTripTest, NestedGroupsComposeAndOnlyNumberedPathsOfGroupsCount)
{
    QDomDocument document;
    const char* text = R"xml(<svg xmlns="http://www.w3.org/2000/svg"
        xmlns:svg="http://www.w3.org/2000/svg" transform="translate(100,0)">
      <svg:g transform="translate(1,2)">
        <g transform="scale(2)"><svg:path id="3" transform="translate(5,0)" d="M0,0"/></g>
      </svg:g>
      <defs><path id="4" d="M0,0"/></defs>
      <path d="M0,0"/>
      <path id="part" d="M0,0"/>
      <path id="7" transform="translate(1,0)" d="M0,0"/>
      <path id="7" transform="translate(2,0)" d="M0,0"/>
      <g transform="bogus(1)"><path id="8" d="M0,0"/></g>
    </svg>)xml";
    ASSERT_TRUE(document.setContent(QByteArray(text)));
    trip.ReadPathTransforms(document.documentElement(), Matrix2::Identity);
    EXPECT_EQ(trip.idTransforms.keys(), (QList<int> { 0, 3, 7, 8 }))
        << "a text id counts as 0, never a part's";
    const Matrix2 three = trip.idTransforms.value(3);
    // Its own first, then each enclosing group outward, the root last.
    EXPECT_NEAR(three.Map(Point2(0, 0)).x, 111.0f, 1e-4f);
    EXPECT_NEAR(three.Map(Point2(0, 0)).y, 2.0f, 1e-4f);
    EXPECT_NEAR(three.Map(Point2(1, 0)).x, 113.0f, 1e-4f);
    EXPECT_NEAR(trip.idTransforms.value(7).dx, 102.0f, 1e-4f) << "the later path with an id wins";
    EXPECT_NEAR(trip.idTransforms.value(8).dx, 100.0f, 1e-4f) << "a bad transform counts as none";
}

TEST_F(SvgNestRoundTripTest, PathsWithoutAPartsIdAreIgnoredAndThePartsFoundMoveInOneStep)
{
    Shape* a = Add(Rect(0, 0, 10, 10));
    Shape* b = Add(Rect(20, 0, 30, 10));
    page = [](const QDomDocument& in) {
        QDomDocument out = in.cloneNode(true).toDocument();
        QDomElement root = out.documentElement();
        for (const char* id : { "99", "-1", "abc", "" }) {
            QDomElement g = out.createElement("g");
            g.setAttribute("transform", "translate(500,500)");
            QDomElement stray = out.createElement("path");
            if (*id) stray.setAttribute("id", id);
            stray.setAttribute("d", "M0,0L1,1");
            g.appendChild(stray);
            root.appendChild(g);
        }
        return Moving([](const QDomDocument& d) { return Paths(d).value(0).attribute("id"); },
            QStringLiteral("translate(5,0)"))(out);
    };
    chosen = { nestedPath };
    Run();
    EXPECT_EQ(history.UndoText(), QStringLiteral("Nest Shapes"));
    const float ax = WorldBounds(a).x, bx = WorldBounds(b).x;
    EXPECT_TRUE((std::abs(ax - 5) < 1e-4f && bx == 20) || (ax == 0 && std::abs(bx - 25) < 1e-4f))
        << "exactly one part moved by 5: " << ax << ", " << bx;
    history.Undo();
    EXPECT_EQ(WorldBounds(a).x, 0.0f);
    EXPECT_EQ(WorldBounds(b).x, 20.0f);
}

// Cancelling, or a file that cannot be read, leaves the design and its
// history as they were, and the exported file is gone.
TEST_F(SvgNestRoundTripTest, NoUsableResultChangesNothing)
{
    const struct
    {
        const char* name;
        QByteArray content; // null: the file is not there
        bool cancel;
    } cases[] = {
        { "cancelled", {}, true },
        { "missing", {}, false },
        { "not xml", "this is not a picture", false },
        { "empty", "", false },
    };
    Shape* part = Add(Rect(0, 0, 10, 10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(nestedPath);
        page = nullptr;
        const QString path = folder.filePath(QStringLiteral("result.svg"));
        QFile::remove(path);
        if (!c.content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        chosen = c.cancel ? QStringList() : QStringList { path };
        Run();
        EXPECT_FALSE(history.CanUndo());
        EXPECT_TRUE(part->Transform.IsIdentity());
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("QuenmarkNest.svg"))));
    }
}

TEST_F(SvgNestRoundTripTest, AUsersFileOfTheNameIsKeptAndAFreeNameTaken)
{
    for (const QString& name :
        { QStringLiteral("QuenmarkNest.svg"), QStringLiteral("QuenmarkNest (2).svg") }) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own " + name.toUtf8());
    }
    Add(Rect(0, 0, 10, 10));
    chosen = {};
    Run();
    EXPECT_EQ(clipboard, QDir::toNativeSeparators(folder.filePath(QStringLiteral("QuenmarkNest (3).svg"))));
    EXPECT_EQ(Paths(exported).size(), 1) << "the part went into the new file";
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("QuenmarkNest (3).svg"))));
    for (const QString& name :
        { QStringLiteral("QuenmarkNest.svg"), QStringLiteral("QuenmarkNest (2).svg") }) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "the user's own " + name.toUtf8());
    }
}

TEST_F(SvgNestRoundTripTest, OnlyAnHttpsPageIsOpenedAndAnyOtherStopsBeforeExporting)
{
    const struct
    {
        QString address;
        bool opens;
    } cases[] = {
        { "https://nest.example.invalid/page", true },
        { "http://nest.example.invalid/", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://", false },
        { "", false },
        { "nest.example.invalid", false },
    };
    Add(Rect(0, 0, 10, 10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        opened.clear();
        boxes.clear();
        dialogs.clear();
        prefs.Misc.insert(QLatin1String(SvgNestRoundTrip::PageAddressKey), c.address);
        chosen = {};
        Run();
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
        EXPECT_EQ(boxes.size(), c.opens ? 1 : 0);
        EXPECT_EQ(dialogs.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(opened[0], QUrl(c.address));
        }
        EXPECT_TRUE(QDir(folder.path()).entryList({ "QuenmarkNest*" }, QDir::Files).isEmpty());
    }
}

TEST_F(SvgNestRoundTripTest, AFolderThatCannotTakeTheFileShowsNothing)
{
    Add(Rect(0, 0, 10, 10));
    trip.downloadsFolder = folder.filePath(QStringLiteral("no such folder"));
    chosen = { nestedPath };
    Run();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_FALSE(history.CanUndo());
}

} // namespace
