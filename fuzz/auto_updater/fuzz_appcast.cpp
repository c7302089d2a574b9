// Any feed document is either refused with std::runtime_error or read into items that can be
// offered; the newest applicable item really is the newest, and version order is consistent.
#include "senvo_app/auto_updater/appcast.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

// Only the sign of a comparison counts, so results of different size still match: sign(-7) is 0 -
// 1 = -1.
int sign(int value) {
    return (value > 0) - (value < 0);
}

// Restates the selection rule separately from newestApplicableItem, to check its answer. An empty
// `os` or minimum version sets no restriction.
bool applicable(const senvo::AppcastItem& item, const senvo::UpdatePlatform& platform) {
    return (item.os.isEmpty() || item.os.compare(platform.os, Qt::CaseInsensitive) == 0) &&
           (item.minimumSystemVersion.isEmpty() ||
            senvo::compareVersions(platform.systemVersion, item.minimumSystemVersion) >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray document(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<senvo::AppcastItem> items;
    try {
        items = senvo::parseAppcast(document);
    } catch (const std::runtime_error&) {
        // Refusal is a valid outcome. An exception of another type is not caught here and ends the
        // run as a finding.
        return 0;
    }

    for (const auto& item : items) {
        if (item.version.isEmpty() || item.enclosureUrl.isEmpty() || !item.enclosureUrl.isValid())
            std::abort();
        if (senvo::compareVersions(item.version, item.version) != 0)
            std::abort();
        // Swapping the operands must flip the sign: if a against b gives 1, b against a must give
        // -1. Equal versions give 0 both ways.
        for (const auto& other : items)
            if (sign(senvo::compareVersions(item.version, other.version)) !=
                -sign(senvo::compareVersions(other.version, item.version)))
                std::abort();
    }

    const senvo::UpdatePlatform platforms[] = {
        {QStringLiteral("linux"), QStringLiteral("6.1.0-13-amd64")},
        {QStringLiteral("windows"), QStringLiteral("10.0.19045")}};
    for (const auto& platform : platforms) {
        const auto newest = senvo::newestApplicableItem(items, platform);
        bool anyApplicable = false;
        for (const auto& item : items) {
            if (!applicable(item, platform))
                continue;
            anyApplicable = true;
            // Only a strictly greater version fails, so among items with equal versions either may
            // be returned.
            if (newest && senvo::compareVersions(item.version, newest->version) > 0)
                std::abort();
        }
        // Checks both directions: a result exists exactly when some item applies, and the returned
        // item must itself be applicable.
        if (anyApplicable != newest.has_value() || (newest && !applicable(*newest, platform)))
            std::abort();
    }
    return 0;
}
