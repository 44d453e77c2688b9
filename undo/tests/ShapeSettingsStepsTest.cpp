// Whole-settings edits of bar codes, Braille and 3-D models: undo restores
// every value of the edit together, redo sets the new ones again.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "core/VariableTextSettings.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/text/BrailleShape.h"
#include "undo/UndoChange3DTransform.h"
#include "undo/UndoManager.h"
#include "undo/barcode/UndoChangeBarCodeSettings.h"
#include "undo/tests/UndoTestSupport.h"
#include "undo/text/UndoBakeVariableText.h"
#include "undo/text/UndoChangeBrailleSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ShapeSettingsStepsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theApp.preferences = &prefs;
        savedCounter = GlobalVariableText.current;
        GlobalVariableText.current = 5;
    }
    void TearDown() override
    {
        history.Clear();
        GlobalVariableText.current = savedCounter;
        theApp.preferences = nullptr;
    }
    Preferences prefs;
    EventRecorder events;
    UndoManager history;
    int savedCounter = 0;
};

std::unique_ptr<ModelShape> Square(float side)
{
    auto m = std::make_unique<ModelShape>();
    m->AddTriangle(Point3(0, 0, 0), Point3(side, 0, 0), Point3(side, side, 0), Point3(0, 0, 1), 0);
    m->AddTriangle(Point3(0, 0, 0), Point3(side, side, 0), Point3(0, side, 0), Point3(0, 0, 1), 0);
    return m;
}

QImage Filled(int size, int value)
{
    QImage image(size, size, QImage::Format_Grayscale8);
    image.fill(value);
    return image;
}

} // namespace

TEST_F(ShapeSettingsStepsTest, ABarCodeEditUndoesContentModeOffsetAndSettingsTogether)
{
    BarCodeShape b;
    b.Content = "0ddd";
    b.VariableMode = BarCodeShape::SerialNumber;
    b.VariableOffset = 2;
    b.HalfWidth = 10.0f;
    b.SettingsChanged();
    const BarCodeSettings before = b.GetSettings();
    EXPECT_EQ(b.EvaluatedContent(), QByteArray("007"));
    b.GetPath();

    BarCodeSettings after;
    after.barCodeType = 20;
    after.option1 = 3;
    after.option2 = 4;
    after.option3 = 5;
    after.showText = false;
    after.processControlChars = true;
    after.inputMode = 1;
    events.types.clear();
    auto* step = new UndoChangeBarCodeSettings(&b, "plain", BarCodeShape::FixedContent, 0, after);
    EXPECT_EQ(events.types, std::vector<unsigned> { LE_PROJECT_MODIFIED_NOREDRAW });
    history.Push(step);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Edit BarCode Settings"));
    EXPECT_EQ(b.Content, QByteArray("plain"));
    EXPECT_EQ(b.VariableMode, BarCodeShape::FixedContent);
    EXPECT_EQ(b.GetSettings(), after);
    EXPECT_TRUE(b.HasFlag(Shape::OutlineDirty)) << "the symbol is made again";

    history.Undo();
    EXPECT_EQ(b.Content, QByteArray("0ddd"));
    EXPECT_EQ(b.VariableMode, BarCodeShape::SerialNumber);
    EXPECT_EQ(b.VariableOffset, 2);
    EXPECT_EQ(b.GetSettings(), before);
    EXPECT_EQ(b.EvaluatedContent(), QByteArray("007"));
    history.Redo();
    EXPECT_EQ(b.GetSettings(), after);
    EXPECT_EQ(b.EvaluatedContent(), QByteArray("plain"));

    // Turning the variable text off: undo shows the expanded serial again, redo the raw content.
    history.Undo();
    history.Push(new UndoChangeBarCodeSettings(&b, b.Content, BarCodeShape::FixedContent, 2, before));
    EXPECT_EQ(b.EvaluatedContent(), QByteArray("0ddd"));
    history.Undo();
    EXPECT_EQ(b.EvaluatedContent(), QByteArray("007"));
}

TEST_F(ShapeSettingsStepsTest, ABrailleEditOfTheTableAloneUndoesToTheOldTable)
{
    BrailleShape b;
    b.Text = QStringLiteral("ab");
    BrailleSettings edited = b.GetSettings();
    edited.table = QStringLiteral("en-ueb-g1.ctb");
    events.types.clear();
    auto* step = new UndoChangeBrailleSettings(&b, edited);
    EXPECT_EQ(events.types, std::vector<unsigned> { LE_PROJECT_MODIFIED_NOREDRAW });
    history.Push(step);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Edit Braille Settings"));
    EXPECT_EQ(b.Table, QStringLiteral("en-ueb-g1.ctb"));
    EXPECT_TRUE(b.HasFlag(Shape::OutlineDirty));
    history.Undo();
    EXPECT_EQ(b.Table, QStringLiteral("en-ueb-g2.ctb"));
    EXPECT_EQ(b.Text, QStringLiteral("ab"));

    const BrailleSettings sizes { QStringLiteral("cd"), QStringLiteral("en-ueb-g1.ctb"), 1.0f, 2.0f, 5.0f,
        9.0f };
    history.Push(new UndoChangeBrailleSettings(&b, sizes));
    EXPECT_EQ(b.GetSettings(), sizes);
    history.Undo();
    EXPECT_EQ(b.GetSettings(), (BrailleSettings { QStringLiteral("ab") }));
    history.Redo();
    EXPECT_EQ(b.GetSettings(), sizes);
}

TEST_F(ShapeSettingsStepsTest, BakingABarCodeKeepsItsExpandedContent)
{
    BarCodeShape serial;
    serial.Content = "0ddd";
    serial.VariableMode = BarCodeShape::SerialNumber;
    serial.VariableOffset = 2;
    serial.ProcessControlChars = true;
    BarCodeShape fixed;
    fixed.Content = "0ddd";
    UndoBakeVariableText step({ &serial, &fixed });
    ASSERT_EQ(step.barCodes.size(), 1) << "fixed content is no variable text";
    EXPECT_EQ(serial.Content, QByteArray("007"));
    EXPECT_EQ(serial.VariableMode, 0);
    EXPECT_EQ(serial.EvaluatedContent(), QByteArray("007"));
    EXPECT_EQ(fixed.Content, QByteArray("0ddd"));
    step.Undo();
    EXPECT_EQ(serial.Content, QByteArray("0ddd"));
    EXPECT_EQ(serial.VariableMode, BarCodeShape::SerialNumber);
    EXPECT_EQ(serial.EvaluatedContent(), QByteArray("007"));

    // Control-character names stay names: baking expands only the variable text.
    serial.Content = "0ddd<CR>";
    UndoBakeVariableText named({ &serial });
    EXPECT_EQ(serial.Content, QByteArray("007<CR>"));
    EXPECT_EQ(serial.EvaluatedContent(), QByteArray("007\r"));
}

TEST_F(ShapeSettingsStepsTest, AModelEditUndoesTransformSettingsAndImages)
{
    auto m = Square(10.0f);
    m->SetDepthMap(Filled(4, 10), 10.0f);
    const QImage oldMap = m->DepthMap;
    m->DepthCache = { Filled(3, 30), Rect2(), 10.0f };
    const DepthMapSettings oldSettings = m->DepthSettings;

    // The transform alone: the images the dialog made arrive with it.
    Matrix3 turned;
    turned.m11 = 2.0f;
    const QImage newMap = Filled(8, 20);
    events.types.clear();
    auto* step
        = new UndoChange3DTransform(m.get(), turned, oldSettings, newMap, { Filled(6, 40), Rect2(), 10.0f });
    EXPECT_EQ(events.types, (std::vector<unsigned> { LE_PROJECT_MODIFIED, LE_SELECTION_CHANGED }));
    history.Push(step);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Edit 3D Model"));
    EXPECT_FLOAT_EQ(m->Transform3D.m11, 2.0f);
    EXPECT_EQ(m->DepthMap.width(), 8);
    EXPECT_EQ(m->DepthCache.image.width(), 6);
    history.Undo();
    EXPECT_FLOAT_EQ(m->Transform3D.m11, 1.0f);
    EXPECT_EQ(m->DepthMap.cacheKey(), oldMap.cacheKey()) << "the old depth map is back untouched";
    EXPECT_FALSE(m->DepthMapDirty);
    EXPECT_EQ(m->DepthCache.image.width(), 3);
    EXPECT_TRUE(m->DepthSettings == oldSettings);

    // Another depth without new images: the cache goes, undo brings it back.
    DepthMapSettings finer = oldSettings;
    finer.dotsPerMillimetre = 20.0f;
    finer.invert = true;
    history.Push(new UndoChange3DTransform(m.get(), m->Transform3D, finer, QImage(), {}));
    EXPECT_TRUE(m->DepthCache.image.isNull());
    EXPECT_TRUE(m->DepthMapDirty);
    EXPECT_TRUE(m->DepthSettings == finer);
    history.Undo();
    EXPECT_TRUE(m->DepthSettings == oldSettings);
    EXPECT_EQ(m->DepthCache.image.width(), 3);
    EXPECT_FALSE(m->DepthMapDirty);

    // A model that was due to be rendered again gives no old depth map.
    m->DepthMapDirty = true;
    UndoChange3DTransform stale(m.get(), turned, oldSettings, newMap, {});
    EXPECT_TRUE(stale.oldDepthMap.isNull());
}

TEST_F(ShapeSettingsStepsTest, AGroupModelEditUndoesTheShownMemberAndTheCloseGapsSwitch)
{
    GroupModelShape group;
    group.SetMeshes({ Square(10.0f).release(), Square(5.0f).release() }, {});
    ASSERT_EQ(group.CurrentMesh, -1);
    ASSERT_TRUE(group.ShowAll);
    const qsizetype allFaces = group.Faces.size();
    history.Push(
        new UndoChange3DTransform(&group, group.Transform3D, 1, false, group.DepthSettings, QImage(), {}));
    EXPECT_EQ(group.CurrentMesh, 1);
    EXPECT_FALSE(group.ShowAll);
    EXPECT_EQ(group.Faces.size(), 2);
    history.Undo();
    EXPECT_EQ(group.CurrentMesh, -1);
    EXPECT_TRUE(group.ShowAll);
    EXPECT_EQ(group.Faces.size(), allFaces);

    // The first form leaves a group's member and switch alone.
    history.Push(new UndoChange3DTransform(&group, group.Transform3D, group.DepthSettings, QImage(), {}));
    EXPECT_EQ(group.CurrentMesh, -1);
    history.Undo();
    EXPECT_EQ(group.CurrentMesh, -1);
    EXPECT_TRUE(group.ShowAll);

    // A plain model given the group form behaves as the first form.
    auto single = Square(3.0f);
    UndoChange3DTransform plain(
        single.get(), single->Transform3D, 0, false, single->DepthSettings, QImage(), {});
    EXPECT_FALSE(plain.isGroupModel);
}
