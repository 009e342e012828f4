/*
 * Checks that the style sheet takes colours with or without a hash, writes them in lower case,
 * replaces an unreadable one with a fallback and contains no newline.
 */
#include "export/ReportHtml.h"

#include <gtest/gtest.h>

namespace rd = tarn::report::detail;

TEST(ReportHtml, styleSheetStartsWithTheLooksColours)
{
    tarn::packreport::Look look;
    look.violet = "#9778FF";
    look.lilac = "B9A6FF";
    look.orange = "nonsense";
    const std::string sheet = rd::css(look);
    EXPECT_TRUE(sheet.starts_with("<style>:root{--violet:#9778ff;--lilac:#b9a6ff;--orange:#9d97b8}*{box-sizing:border-box}"));
    EXPECT_TRUE(sheet.ends_with(".foot{color:#6b7280;margin-top:26px;font-size:12px}</style>"));
    EXPECT_EQ(sheet.find("\n"), std::string::npos);
}
