#include "mainwindow/document/PdfPagePrompt.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PdfPagePrompt, CtrlTakesTheNextPageAndStaysOnTheLast)
{
    int last = -1;
    int asked = 0;
    auto ask = [&asked](int) {
        ++asked;
        return 0;
    };
    std::vector<int> pages;
    for (int i = 0; i < 4; ++i)
        pages.push_back(ChoosePdfPage(3, true, last, ask));
    EXPECT_EQ(pages, (std::vector<int> { 0, 1, 2, 2 })) << "pages 1, 2, 3, then 3 again";
    EXPECT_EQ(asked, 0) << "no prompt with Ctrl held";
    // A shorter file afterwards takes its own last page.
    EXPECT_EQ(ChoosePdfPage(2, true, last, ask), 1);
}

TEST(PdfPagePrompt, TheAnswerCountsAndCancelKeepsTheLastPage)
{
    struct Case
    {
        int answer;
        int page;
        int last;
    };
    // Starting from page 2 (zero-based 1) imported last.
    const Case cases[] = { { 0, 0, 0 }, { 2, 2, 2 }, { 7, 2, 2 }, { -1, -1, 1 } };
    for (const Case& c : cases) {
        int last = 1;
        int count = 0;
        const int page = ChoosePdfPage(3, false, last, [&](int pageCount) {
            count = pageCount;
            return c.answer;
        });
        EXPECT_EQ(count, 3);
        EXPECT_EQ(page, c.page) << c.answer;
        EXPECT_EQ(last, c.last) << c.answer;
    }
}
