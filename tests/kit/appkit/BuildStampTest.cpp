/*
 * Splits build description texts into version, state and commit, and checks that missing parts
 * come back empty.
 */
#include "kit/appkit/BuildStamp.h"

#include <gtest/gtest.h>

using korvex::appkit::parseBuildStamp;

TEST(BuildStamp, ReadsVersionStateAndCommit)
{
    struct Row {
        const char* text;
        const char* version;
        const char* state;
        const char* commit;
    };
    // The number between version and commit is dropped, and the commit keeps its "g". Two states
    // join as "local+dirty". After a commit, "-dirty" set off by a space does not count, and
    // without a version the commit is ignored too.
    for (const auto& row : {
             Row { "v0.4.0-3-gabc1234-dirty (local)", "v0.4.0", "local+dirty", "gabc1234" },
             Row { "v0.4.0", "v0.4.0", "", "" },
             Row { "  v1.2.3-gdeadbee\t", "v1.2.3", "", "gdeadbee" },
             Row { "v1.0.0-DIRTY", "v1.0.0", "dirty", "" },
             Row { "v1.0.0 (local)", "v1.0.0", "local", "" },
             Row { "v2.0.0-12-g1a2b3c built (local) -dirty", "v2.0.0", "local", "g1a2b3c" },
             Row { "-gabc1234", "", "", "" },
             Row { "", "", "", "" },
         }) {
        SCOPED_TRACE(row.text);
        const auto stamp = parseBuildStamp(row.text);
        EXPECT_EQ(stamp.version, row.version);
        EXPECT_EQ(stamp.state, row.state);
        EXPECT_EQ(stamp.commit, row.commit);
        EXPECT_EQ(stamp.date, "") << "the date is never read from the text";
    }
}
