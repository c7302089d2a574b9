#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace senvo {

// One release announced by the update feed (an RSS document whose items carry the release
// fields in the appcast namespace).
struct AppcastItem {
    QString title;
    QString version;      // the comparable version
    QString shortVersion; // the version shown to users; may be empty
    QUrl downloadPageUrl; // the item's <link>; may be empty
    QUrl enclosureUrl;
    qint64 enclosureLength = 0;
    QString os; // empty: every platform
    QUrl releaseNotesUrl;
    QString minimumSystemVersion;

    // What users are told: the short version where the feed has one.
    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
};

// Where this build runs: the platform name used by the feed and the operating system's version.
struct UpdatePlatform {
    QString os;
    QString systemVersion;

    static UpdatePlatform current();
};

// Compares two version texts component by component: "1.10" is newer than "1.9", missing
// components count as 0 ("1.2" equals "1.2.0"), and a component with a suffix ("3-beta", "3b1")
// comes before the bare number. Returns <0, 0 or >0.
int compareVersions(const QString& a, const QString& b);

// Parses the feed. Throws std::runtime_error for a document that is not a well-formed feed;
// items without a version or an enclosure URL are skipped, they cannot be offered.
std::vector<AppcastItem> parseAppcast(const QByteArray& document);

// The newest item meant for this platform and system version, if any.
std::optional<AppcastItem> newestApplicableItem(const std::vector<AppcastItem>& items,
                                                const UpdatePlatform& platform);

} // namespace senvo
