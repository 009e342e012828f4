/*
 * Gathers the version numbers of the program's parts and lays them out, with the product's texts,
 * as the configuration of the version badge. The versions are passed in as a value, so badgeConfig
 * can be given others than this build's.
 */
#include "app/start/BadgeConfig.h"

#include "app/logic/Product.h"
#include "kit/core/AppTexts.h"
#include "kit/sql/SqliteApi.h"

namespace tarn {

namespace detail {
// The build's UTC time as YYYYMMDDhhmmss, in the source the build generates
// (app/CMakeLists.txt).
extern const long long kBuildStamp;
} // namespace detail

BuildVersions buildVersions()
{
    // Filled by position, in the order the struct declares its fields: core, appkit, sql, sqlite,
    // stamp. The first four are all strings, so a swapped pair would still compile.
    return { "0.75.0", "0.40.0", "0.2.1", sqlite3_libversion(), detail::kBuildStamp };
}

korvex::appkit::VersionBadge::Config badgeConfig(const BuildVersions& versions)
{
    korvex::appkit::VersionBadge::Config c;
    c.productName = productText(kProduct.name);
    c.productPage = productText(kProduct.page);
    c.product = kProduct;
    c.edition = tr("Freeware");
    c.osName = juce::SystemStats::getOperatingSystemName();
    c.buildStamp = versions.buildStamp;
    const auto juceVersion = juce::String(JUCE_MAJOR_VERSION) + "." + juce::String(JUCE_MINOR_VERSION) + "."
        + juce::String(JUCE_BUILDNUMBER);
    c.components = { { "korvex-core", versions.core, {}, {}, {} },
                     { "korvex-appkit", versions.appkit, {}, {}, {} },
                     { "korvex-sql", versions.sql, {}, {}, {} },
                     { "SQLite", versions.sqlite, {}, {}, {} },
                     { "JUCE", juceVersion, {}, {}, {} } };
    return c;
}

} // namespace tarn
