/*
 * Checks how the Linux camera layer turns V4L2 pixel formats, frame intervals, buffer layouts,
 * device paths and control names into the program's own terms. These checks use fixed inputs and
 * need no camera. The last test opens whatever cameras the machine has and is skipped where there
 * is no video node.
 */
#include "vision/rt/RTCaptureSession.h"
#include "vision/rt/RTError.h"
#include "vision/rt/V4l2CameraControl.h"
#include "vision/rt/V4l2CaptureBackend.h"
#include "vision/rt/V4l2Formats.h"

#include <linux/videodev2.h>

#include <gtest/gtest.h>

using namespace V4l2Formats;

TEST(V4l2Formats, FormatNamesAndRates)
{
    struct Case
    {
        quint32 fourcc;
        const char* subtype;
    };
    // The two naming schemes order bytes differently: V4L2_PIX_FMT_ABGR32 is stored as B, G, R, A
    // in memory, hence "BGRA".
    const Case cases[] = {
        { V4L2_PIX_FMT_NV12, "NV12" },
        { V4L2_PIX_FMT_MJPEG, "MJPG" },
        { V4L2_PIX_FMT_YUYV, "YUY2" },
        { V4L2_PIX_FMT_UYVY, "UYVY" },
        { V4L2_PIX_FMT_GREY, "L8" },
        { V4L2_PIX_FMT_ABGR32, "BGRA" },
        { V4L2_PIX_FMT_RGB24, "RGB3" },
        { V4L2_PIX_FMT_Y16, "Y16" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(subtypeOf(c.fourcc), QString::fromLatin1(c.subtype)) << c.subtype;

    // A frame interval of 1001/30000 s is 30000/1001 frames a second.
    quint32 num = 0, den = 0;
    frameRateOf(1001, 30000, num, den);
    EXPECT_EQ(num, 30000u);
    EXPECT_EQ(den, 1001u);
    // An interval of 0/0 becomes a rate of 0/1, which keeps the denominator usable for a division.
    frameRateOf(0, 0, num, den);
    EXPECT_EQ(num, 0u);
    EXPECT_EQ(den, 1u);
}

TEST(V4l2Formats, PlanesOfOneBuffer)
{
    const QList<RTPlaneDescription> nv12 = planesOf("NV12", 5, 3, 8);
    ASSERT_EQ(nv12.size(), 2);
    // Three luma rows of 8 bytes each put the chroma plane at byte 3 * 8 = 24.
    EXPECT_EQ(nv12[1].startIndex, 24) << "chroma rows follow the luma rows";
    // Odd sizes round up: 5 luma columns need 3 chroma pairs and 3 luma rows need 2 chroma rows.
    // Cb and Cr are interleaved, so the stride stays 8.
    EXPECT_EQ(nv12[1].width, 3);
    EXPECT_EQ(nv12[1].height, 2);
    EXPECT_EQ(nv12[1].stride, 8);
    const QList<RTPlaneDescription> yuy2 = planesOf("YUY2", 640, 480, 1280);
    ASSERT_EQ(yuy2.size(), 1);
    // YUY2 is packed at 2 bytes a pixel, so 640 pixels fill the 1280-byte stride of a single
    // plane.
    EXPECT_EQ(yuy2[0].stride, 1280);
}

TEST(V4l2Formats, StableIds)
{
    // Without any link the device node itself serves as the id.
    EXPECT_EQ(stableId("/dev/video2", {}), "/dev/video2");
    // The by-id link wins although it is listed second.
    EXPECT_EQ(stableId("/dev/video2",
                  { "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:1:1.0-video-index0",
                      "/dev/v4l/by-id/usb-Maker_Cam-video-index0" }),
        "/dev/v4l/by-id/usb-Maker_Cam-video-index0");
    // Among links of the same kind the alphabetically first is taken, so the id does not depend on
    // listing order.
    EXPECT_EQ(stableId("/dev/video0", { "/dev/v4l/by-path/b", "/dev/v4l/by-path/a" }), "/dev/v4l/by-path/a");
}

TEST(V4l2Controls, TheElevenControlsAndTheirAutoModes)
{
    EXPECT_EQ(V4l2CameraControl::idOf("exposure"), quint32(V4L2_CID_EXPOSURE_ABSOLUTE));
    EXPECT_EQ(V4l2CameraControl::autoIdOf("exposure"), quint32(V4L2_CID_EXPOSURE_AUTO));
    EXPECT_EQ(V4l2CameraControl::autoIdOf("whitebalance"), quint32(V4L2_CID_AUTO_WHITE_BALANCE));
    EXPECT_EQ(V4l2CameraControl::autoIdOf("focus"), quint32(V4L2_CID_FOCUS_AUTO));
    // 0 stands for "none": contrast has no automatic mode, and an unknown key such as "iso" below
    // has no control.
    EXPECT_EQ(V4l2CameraControl::autoIdOf("contrast"), 0u);
    for (const char* key : { "contrast", "brightness", "exposure", "whitebalance", "focus", "pan", "tilt",
             "roll", "zoom", "hue", "backlightcompensation" })
        EXPECT_NE(V4l2CameraControl::idOf(key), 0u) << key;
    EXPECT_EQ(V4l2CameraControl::idOf("iso"), 0u);
}

TEST(V4l2CaptureBackend, ListsTheCamerasOfThisMachine)
{
    if (V4l2CaptureBackend::videoNodes().isEmpty()) GTEST_SKIP() << "no /dev/video node here";
    V4l2CaptureBackend backend;
    const QList<RTSourceGroup> groups = backend.findAllSourceGroups();
    for (const RTSourceGroup& group : groups) {
        // Each camera forms a group with a single source, which is then opened as the group's only
        // member.
        ASSERT_EQ(group.size(), 1);
        EXPECT_FALSE(group.first().deviceId.isEmpty());
        try {
            std::unique_ptr<RTCaptureSession> session = backend.open(group, group.first(), false);
            for (const RTFormat& f : session->supportedFormats()) {
                EXPECT_FALSE(f.subtype.isEmpty());
                EXPECT_GT(f.width, 0u);
            }
        } catch (const RTError& e) {
            // Turning the error into a recorded failure keeps the loop going to the remaining
            // cameras.
            ADD_FAILURE() << e.message.toStdString();
        }
    }
}
