/*
 * Checks the about box in two ways. First, the static MemoryText formatter turns a byte count into
 * a whole number of megabytes. Second, a freshly built dialog carries its fixed caption, label
 * texts and button text. The host, user and memory lines are checked only by their prefixes,
 * because their values come from the machine that runs the test.
 */
#include "ui/dialogs/FrmAbout.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(AboutBox, MemoryLineInWholeMegabytes)
{
    // The cases straddle the mebibyte boundary: 1048575 bytes gives 0MB and 1048576 gives 1MB, so
    // the count is divided down, not rounded. The last case needs a 64-bit count to reach 16384MB.
    struct {
        std::uint64_t bytes;
        const char *text;
    } const cases[] = {
        {2147483648u, "内存：2048MB"},
        {1048575u, "内存：0MB"},
        {1048576u, "内存：1MB"},
        {0u, "内存：0MB"},
        // Beyond 32 bits: 16 GiB and a bit.
        {17179869184u + 1048575u, "内存：16384MB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFrmAbout::MemoryText(c.bytes), QString(c.text)) << c.bytes;
}

TEST(AboutBox, FixedTexts)
{
    TFrmAbout about;
    EXPECT_EQ(about.windowTitle(), "关于Orvandel");
    const struct {
        const char *name;
        const char *text;
    } cases[] = {
        {"bsSkinLabel1", "产品信息"}, {"bsSkinStdLabel1", "产品：Orvandel"}, {"bsSkinStdLabel2", "版本：2.2"},
        {"bsSkinLabel2", "系统信息"}, {"bsSkinStdLabel4", "当前操作系统："}, {"bsSkinLabel3", "附加信息"},
    };
    for (const auto &c : cases) {
        auto *label = about.findChild<QLabel *>(c.name);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->text(), QString(c.text));
    }
    EXPECT_TRUE(about.bsSkinStdLabel3->text().startsWith("主机："));
    EXPECT_TRUE(about.bsSkinStdLabel6->text().startsWith("当前用户："));
    EXPECT_TRUE(about.bsSkinStdLabel7->text().startsWith("内存："));
    EXPECT_EQ(about.bsSkinButton1->text(), "确定");
}

} // namespace
