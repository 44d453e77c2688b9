// A page made as a user makes it (a grid array from Arrange > Grid Array, a
// text, a group) through File > Export with every writer, then saved, opened
// again and exported once more; and the G-code of a project with a Rest Pocket
// made on its Pocket, before and after the project went through its file.
#include "ShapeCommandFixture.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/ToolKind.h"
#include "controls/QNumEntry.h"
#include "core/CutRegistry.h"
#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorRegistry.h"
#include "machine/JobRequest.h"
#include "shapes/ArrayShape.h"
#include "shapes/text/TextShape.h"
#include "ui/operations/widgets/CNCOperationDialog.h"
#include "ui/operations/widgets/CNCOperationWidget.h"
#include "ui/operations/widgets/OperationToolPicker.h"
#include "ui/operations/widgets/OperationsView.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTreeWidget>

#include <cmath>
#include <memory>

namespace {

// Answers each file chooser with the next path.
class PathChooser : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return paths.isEmpty() ? QStringList() : QStringList { paths.takeFirst() };
    }
    QStringList paths;
    QList<FileDialogRequest> requests;
};

class PageRoundTripTest : public ShapeCommandTest
{
public:
    void SetUp() override
    {
        ShapeCommandTest::SetUp();
        SetFileDialogResponder(&chooser);
    }
    void TearDown() override
    {
        SetFileDialogResponder(nullptr);
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        ShapeCommandTest::TearDown();
    }

    QString Path(const QString& name) const { return QDir(settings.path()).filePath(name); }
    void SaveAs(const QString& path)
    {
        chooser.paths = { path };
        ASSERT_TRUE(window->SaveProject(true, false));
        ASSERT_TRUE(QFile::exists(path));
    }
    // File > Export of the whole page with the filter chosen; the file's bytes.
    QByteArray ExportPage(const QString& filter, const QString& path)
    {
        Select({});
        prefs().LastExportType = filter;
        chooser.paths = { path };
        window->on_actionExport_triggered();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
    // The outlines the file reads back as, through the reader of its kind.
    static QList<Rect2> Outlines(const QString& path, const QByteArray& bytes)
    {
        std::unique_ptr<Translator> reader(CreateTranslator(QFileInfo(path).suffix(), 1));
        if (!reader) return {};
        std::unique_ptr<Shape> read(reader->Import(bytes.constData(), size_t(bytes.size())));
        QList<Rect2> out;
        QList<Shape*> open { read.get() };
        while (!open.isEmpty()) {
            Shape* s = open.takeFirst();
            if (!s) continue;
            if (s->GetType() == ShapeType::Group) {
                for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
                    open << static_cast<Shape*>(n);
                continue;
            }
            out << s->GetBounds();
        }
        return out;
    }
    // Left edges of the 20 x 20 outlines, from the left edge of them all.
    static QList<float> Squares(const QList<Rect2>& outlines)
    {
        float left = 1e30f;
        for (const Rect2& r : outlines)
            left = std::min(left, r.x);
        QList<float> squares;
        for (const Rect2& r : outlines)
            if (std::fabs(r.width - 20.0f) < 0.01f && std::fabs(r.height - 20.0f) < 0.01f)
                squares << std::round((r.x - left) * 100.0f) / 100.0f;
        std::sort(squares.begin(), squares.end());
        return squares;
    }
    ArrayShape* PageArray() const
    {
        for (Shape* s : PageShapes())
            if (s->GetType() == ShapeType::VirtualArray) return static_cast<ArrayShape*>(s);
        return nullptr;
    }

    PathChooser chooser;
};

} // namespace

TEST_F(PageRoundTripTest, EveryWriterHoldsWhatThePageShowsBeforeAndAfterTheProjectFile)
{
    // A 20 x 10 rectangle; a 20 x 20 square made a virtual array of three
    // columns 2.5 apart in the grid array dialog; a text; a group.
    Add(Box(0, 0, 20, 10));
    PathShape* square = Add(Box(10, 20, 20, 20));
    auto* text = new TextShape;
    text->Height = 10.0f;
    text->SetText(QStringLiteral("Q"));
    text->SetTransform(Matrix2(Point2(100, 0)));
    text->SetLayer(theApp.layers.value(3));
    Add(text);
    auto* group = new GroupShape;
    group->AddChild(Box(0, -30, 6, 6), false);
    group->AddChild(Box(10, -30, 6, 6), false);
    group->RefreshBounds();
    Add(group);

    Select({ square });
    prefs().GridArray_CreateVirtual = true;
    QAction* gridArray = Action("actionGrid_Array");
    ASSERT_NE(gridArray, nullptr);
    gridArray->setEnabled(true);
    gridArray->trigger();
    QCoreApplication::processEvents();
    QWidget* dialog = window->ModelessTool();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QSpinBox*>(QStringLiteral("sbCols"))->setValue(3);
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("sbColSpacing"))->setValue(2.5);
    dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    QCoreApplication::processEvents();
    ArrayShape* array = PageArray();
    ASSERT_NE(array, nullptr) << "the virtual array is on the page";
    EXPECT_EQ(array->GetLayer(), nullptr) << "as the dialog makes it";
    EXPECT_EQ(array->Sources, QList<Shape*> { square });

    // Saved first, so that both rounds carry the file's name (the
    // Illustrator header names it).
    const QString projectFile = Path(QStringLiteral("page.qnpj"));
    SaveAs(projectFile);

    const QStringList filters = ExportFileFilters();
    ASSERT_GE(filters.size(), 4) << "Illustrator, the two DXF flavours and SVG";
    QList<QByteArray> first;
    for (int i = 0; i < filters.size(); ++i) {
        SCOPED_TRACE(filters[i].toStdString());
        const QString extension = filters[i].section(QStringLiteral("(*."), 1).section(u')', 0, 0);
        const QString path = Path(QStringLiteral("first-%1.%2").arg(i).arg(extension));
        first << ExportPage(filters[i], path);
        const QList<Rect2> outlines = Outlines(path, first.last());
        EXPECT_EQ(Squares(outlines), (QList<float> { 10.0f, 32.5f, 55.0f })) << "the source and both copies";
        // The rectangle, three squares, the text's outline, the group's two.
        EXPECT_GE(outlines.size(), 7);
    }
    EXPECT_FALSE(AskedTitles().contains(QStringLiteral("Save failed")));

    ASSERT_TRUE(window->LoadProject(projectFile, true, false));
    ASSERT_NE(PageArray(), nullptr);
    EXPECT_EQ(PageArray()->GetLayer(), nullptr) << "the project file keeps arrays without a layer";
    for (int i = 0; i < filters.size(); ++i) {
        SCOPED_TRACE(filters[i].toStdString());
        const QString extension = filters[i].section(QStringLiteral("(*."), 1).section(u')', 0, 0);
        const QString path = Path(QStringLiteral("again-%1.%2").arg(i).arg(extension));
        EXPECT_EQ(ExportPage(filters[i], path), first[i]) << "the same file after the project file";
    }
}

namespace {

// A device with a G-code protocol of its own, as a router's.
class GCodeRoundTripTest : public PageRoundTripTest
{
public:
    void SetUp() override
    {
        PageRoundTripTest::SetUp();
        device.Settings = QJsonObject { { "GCodeFlavor", "grbl" } };
        protocol.SetDevice(&device);
        theApp.protocol = &protocol;
        theApp.currentDevice = &device;
        // The stock of a new project, which a project read from its file
        // brings back.
        savedArea = theApp.workArea;
        theApp.workArea.stockSize = { 100, 100 };
        theApp.workArea.viewSize = { 100, 100 };
        // Feeds in mm/min, as the G-code's comments then name them.
        theApp.designUnits.SetType(1);
    }
    void TearDown() override
    {
        theApp.designUnits.SetType(0);
        theApp.workArea = savedArea;
        PageRoundTripTest::TearDown();
    }
    QByteArray GCode()
    {
        QByteArray out;
        JobSink sink;
        sink.write = [&out](const char* bytes, qint64 length) { out.append(bytes, length); };
        const bool run = window->Design().runJobToSink(sink);
        QStringList asked;
        for (const MessageRequest& r : answers.requests)
            asked << r.title + QStringLiteral(": ") + r.text;
        EXPECT_TRUE(run) << asked.join(" | ").toStdString();
        return out;
    }
    static cncToolDef EndMill(float diameter)
    {
        cncToolDef tool;
        tool.name = QStringLiteral("%1mm 2 Flute Endmill").arg(diameter);
        tool.type = ToolKind_EndMill;
        tool.diameter = diameter;
        tool.length = 20.0f;
        tool.passDepth = 1.0f;
        tool.stepOver = diameter * 0.4f;
        tool.feedRate = 1900.0f / 60.0f;
        tool.plungeRate = 500.0f / 60.0f;
        tool.rampRate = 1000.0f / 60.0f;
        tool.spindleSpeed = 18000;
        tool.UpdateHash();
        return tool;
    }

    UserDeviceDef device;
    Protocol_GCode_Custom protocol { 1 };
    WorkArea savedArea;
};

} // namespace

TEST_F(GCodeRoundTripTest, ARestPocketOnItsPocketCutsItsDepthWithoutAWarningAndTheFileKeepsTheGCode)
{
    // Both on the project's 100 x 100 stock.
    PathShape* outline = Add(Box(10, 10, 35, 30));
    PathShape* cavity = Add(Box(55, 10, 40, 40));
    auto* profile = new Cut_Profile;
    profile->name = QStringLiteral("Outline");
    profile->whichSide = 2;
    profile->finalDepth = 3.0f;
    profile->passDepth = 1.5f;
    // 1900 mm/min, which a float holds in mm/s only approximately.
    profile->feedRate = 1900.0f / 60.0f;
    profile->plungeRate = 500.0f / 60.0f;
    profile->spindleSpeed = 18000;
    profile->ToolDef = EndMill(6.0f);
    auto* pocket = new Cut_Pocket;
    pocket->name = QStringLiteral("PocketB");
    pocket->finalDepth = 2.0f;
    pocket->passDepth = 1.0f;
    pocket->stepOver = 2.4f;
    pocket->feedRate = 1900.0f / 60.0f;
    pocket->spindleSpeed = 18000;
    pocket->ToolDef = EndMill(12.0f);
    CutRegistry& registry = *theApp.cutRegistry;
    registry.AddCut(profile);
    registry.AssignShape(outline, profile);
    registry.AddCut(pocket);
    registry.AssignShape(cavity, pocket);
    sendLaserEvent(LE_OPERATIONS_RELOAD);

    // New Operation > Rest Pocket with the Pocket selected, a 3 mm tool
    // chosen in its editor.
    OperationsView* list = window->operationsView();
    ASSERT_NE(list, nullptr);
    auto* tree = list->findChild<QTreeWidget*>(QStringLiteral("tvOperations"));
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    tree->clearSelection();
    tree->topLevelItem(1)->setSelected(true);
    tree->setCurrentItem(tree->topLevelItem(1));
    float shownFinalDepth = 0.0f;
    list->runDialog = [&](QDialog& d) {
        auto& editor = static_cast<CNCOperationDialog&>(d);
        shownFinalDepth = editor.page->neFinalDepth->value(UnitMillimetres, false);
        // Select Tool, answered with a 3 mm end mill and its feeds.
        editor.page->toolPicker = [this](QWidget*, const ToolPickRequest&) {
            ToolPickResult picked;
            picked.accepted = true;
            picked.outsideLibrary = true;
            picked.tool = EndMill(3.0f);
            return picked;
        };
        editor.page->onPbSelectToolClicked();
        return int(QDialog::Accepted);
    };
    list->NewOperation(OpType_RestPocket);
    list->runDialog = nullptr;
    ASSERT_EQ(registry.Cuts().size(), 3);
    auto* rest = dynamic_cast<Cut_RestPocket*>(registry.Cuts()[2]);
    ASSERT_NE(rest, nullptr);
    EXPECT_FLOAT_EQ(shownFinalDepth, 2.0f) << "the editor shows the Pocket's final depth";
    EXPECT_FLOAT_EQ(rest->finalDepth, 2.0f) << "and the Rest Pocket keeps it";

    answers.requests.clear();
    const QByteArray before = GCode();
    // No warning, no question.
    for (const MessageRequest& r : answers.requests)
        ADD_FAILURE() << r.title.toStdString() << ": " << r.text.toStdString();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(before.contains(";Outline @ 1900 mm/min")) << before.left(800).constData();
    // The Rest Pocket, the last operation, reaches the Pocket's depth, 2 mm,
    // and no deeper.
    const qsizetype restStart = before.indexOf(";Rest Pocket @");
    ASSERT_GE(restStart, 0) << before.constData();
    const QByteArray restCut = before.mid(restStart);
    float deepest = 0.0f;
    const QRegularExpression z(QStringLiteral("Z(-?[0-9.]+)"));
    for (auto m = z.globalMatch(QString::fromLatin1(restCut)); m.hasNext();)
        deepest = std::min(deepest, m.next().captured(1).toFloat());
    EXPECT_FLOAT_EQ(deepest, -2.0f) << restCut.constData();

    const QString projectFile = Path(QStringLiteral("rest.qnpj"));
    SaveAs(projectFile);
    ASSERT_TRUE(window->LoadProject(projectFile, true, false));
    ASSERT_EQ(theApp.cutRegistry->Cuts().size(), 3);
    answers.requests.clear();
    const QByteArray after = GCode();
    EXPECT_TRUE(AskedTitles().isEmpty()) << "nor once read back: " << AskedTitles().join(" | ").toStdString();
    EXPECT_EQ(after.toStdString(), before.toStdString()) << "byte for byte";
}
