#include "shapes/bitmap/ImageMatConversion.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace {

QImage Grey(int w, int h)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar(x * 31 + y * 7);
    return image;
}

} // namespace

TEST(ImageMatConversion, ColourPixelsBecomeOpaqueAndKeepTheirChannels)
{
    const QRgb pixels[]
        = { qRgba(0, 0, 0, 0), qRgba(255, 255, 255, 0), qRgba(10, 20, 30, 128), qRgba(200, 100, 50, 255) };
    QImage image(4, 1, QImage::Format_ARGB32);
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 0, pixels[x]);
    cv::Mat mat;
    QSize size;
    QImageToMat(image, mat, size, true, false);
    ASSERT_EQ(mat.type(), CV_8UC4);
    EXPECT_EQ(size, QSize(4, 1));
    for (int x = 0; x < 4; ++x) {
        const QRgb got = mat.at<QRgb>(0, x);
        EXPECT_EQ(qAlpha(got), 255) << x;
        EXPECT_EQ(got & 0xFFFFFF, pixels[x] & 0xFFFFFF) << x;
    }
}

TEST(ImageMatConversion, RotatedImageGivesTheTurnedMatrixAndSize)
{
    QImage image(3, 2, QImage::Format_Grayscale8);
    // 0 1 2
    // 3 4 5
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.scanLine(y)[x] = uchar(y * 3 + x);
    cv::Mat mat;
    QSize size;
    QImageToMat(image, mat, size, false, true);
    EXPECT_EQ(size, QSize(2, 3));
    ASSERT_EQ(mat.rows, 3);
    ASSERT_EQ(mat.cols, 2);
    // A quarter turn clockwise on screen: the left column becomes the top row.
    const uchar expected[3][2] = { { 3, 0 }, { 4, 1 }, { 5, 2 } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(mat.at<uchar>(r, c), expected[r][c]) << r << "," << c;
}

TEST(ImageMatConversion, GreyModeConvertsOnlyWhatIsNotGreyYet)
{
    const QImage grey = Grey(6, 3);
    cv::Mat mat;
    QSize size;
    QImageToMat(grey, mat, size, false, false);
    ASSERT_EQ(mat.type(), CV_8UC1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(mat.at<uchar>(y, x), grey.constScanLine(y)[x]);

    QImage colour(3, 1, QImage::Format_RGB32);
    colour.setPixel(0, 0, qRgb(0, 0, 0));
    colour.setPixel(1, 0, qRgb(255, 255, 255));
    colour.setPixel(2, 0, qRgb(128, 128, 128));
    QImageToMat(colour, mat, size, false, false);
    ASSERT_EQ(mat.type(), CV_8UC1);
    EXPECT_EQ(mat.at<uchar>(0, 0), 0);
    EXPECT_EQ(mat.at<uchar>(0, 1), 255);
    EXPECT_EQ(mat.at<uchar>(0, 2), 128);
}

TEST(ImageMatConversion, PaddedRowsGoThereAndBackUnchanged)
{
    // Width 5: grey scan lines are padded to 8 bytes.
    const QImage grey = Grey(5, 4);
    ASSERT_GT(grey.bytesPerLine(), 5);
    cv::Mat mat;
    QSize size;
    QImageToMat(grey, mat, size, false, false);
    QImage back;
    ASSERT_TRUE(MatToQImage(mat, back, false));
    EXPECT_EQ(back.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(back, grey);

    // A matrix whose rows are a window into a wider one.
    cv::Mat wide(4, 9, CV_8UC4, cv::Scalar(1, 2, 3, 255));
    cv::Mat window = wide(cv::Rect(2, 1, 5, 3));
    window.at<cv::Vec4b>(0, 0) = cv::Vec4b(9, 8, 7, 255);
    ASSERT_FALSE(window.isContinuous());
    QImage colour;
    ASSERT_TRUE(MatToQImage(window, colour, true));
    EXPECT_EQ(colour.size(), QSize(5, 3));
    EXPECT_EQ(colour.pixel(0, 0), qRgba(7, 8, 9, 255));
    EXPECT_EQ(colour.pixel(4, 2), qRgba(3, 2, 1, 255));
}

TEST(ImageMatConversion, BadInputGivesNothingAndNoCrash)
{
    cv::Mat mat(2, 2, CV_8UC1, cv::Scalar(5));
    QSize size(7, 7);
    QImageToMat(QImage(), mat, size, true, false);
    EXPECT_TRUE(mat.empty());
    EXPECT_TRUE(size.isEmpty());

    QImage image = Grey(2, 2);
    EXPECT_FALSE(MatToQImage(cv::Mat(2, 2, CV_8UC1), image, true)); // grey matrix read as colour
    EXPECT_TRUE(image.isNull());
    EXPECT_FALSE(MatToQImage(cv::Mat(2, 2, CV_16UC1), image, false));
    EXPECT_FALSE(MatToQImage(cv::Mat(), image, false));
}
