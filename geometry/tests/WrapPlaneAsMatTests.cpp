#include "geometry/WrapPlaneAsMat.h"

#include <opencv2/core/mat.hpp>

#include <gtest/gtest.h>

#include <vector>

TEST(WrapPlaneAsMat, WrapsTheFirstPlaneWithoutCopying)
{
    std::vector<uchar> luma(704 * 480, 0);
    std::vector<uchar> chroma(704 * 240, 0);
    QList<VisionPlane> planes(2);
    planes[0].data = luma.data();
    planes[0].bytesPerLine = 704;
    planes[1].data = chroma.data();
    planes[1].bytesPerLine = 704;
    cv::Mat m;
    EXPECT_EQ(&WrapPlaneAsMat(m, QSize(640, 480), planes), &m);
    EXPECT_EQ(m.rows, 480);
    EXPECT_EQ(m.cols, 640);
    EXPECT_EQ(m.type(), CV_8UC1);
    EXPECT_EQ(m.step[0], 704u);
    EXPECT_EQ(m.ptr(1) - m.ptr(0), 704);
    EXPECT_EQ(m.data, luma.data());

    m.at<uchar>(2, 3) = 200;
    EXPECT_EQ(luma[2 * 704 + 3], 200);
    luma[479 * 704 + 639] = 7;
    EXPECT_EQ(m.at<uchar>(479, 639), 7);
}

TEST(WrapPlaneAsMat, NoPlaneGivesAnEmptyMatrix)
{
    cv::Mat m(2, 2, CV_8UC1);
    WrapPlaneAsMat(m, QSize(640, 480), {});
    EXPECT_TRUE(m.empty());
}
