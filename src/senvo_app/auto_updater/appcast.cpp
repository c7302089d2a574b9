/*
 * Turns the bytes of an update feed into release items and picks the one to offer. parseAppcast
 * walks the rss, channel and item elements with a forward-only reader and hands each item to
 * readItem; newestApplicableItem then filters by platform and system version and keeps the highest
 * version. Both the system check and the ranking go through compareVersions, so release and system
 * versions follow one set of rules. No state is kept between calls.
 */
#include "appcast.h"

#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <QXmlStreamReader>

#include <stdexcept>

namespace senvo {

namespace {

constexpr auto appcastNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";

struct Component {
    qulonglong number = 0;
    QString suffix;
};

// Splits one component into its leading digits and the rest: "3b1" gives 3 and "b1", "beta" gives
// 0 and "beta". An index past the end gives 0 without a suffix, which makes "1.2" equal "1.2.0".
Component componentAt(const QStringList& parts, qsizetype i) {
    if (i >= parts.size())
        return {};
    const QString& part = parts[i];
    qsizetype digits = 0;
    while (digits < part.size() && part[digits].isDigit())
        ++digits;
    Component c;
    c.number = part.left(digits).toULongLong();
    c.suffix = part.mid(digits);
    return c;
}

// Strict parsing leaves an invalid QUrl for malformed text instead of repairing it.
QUrl urlOf(const QString& text) {
    return QUrl(text.trimmed(), QUrl::StrictMode);
}

// Reads one <item>; the reader stands on its start element.
AppcastItem readItem(QXmlStreamReader& xml) {
    const QString ns = QString::fromLatin1(appcastNamespace);
    AppcastItem item;
    while (xml.readNextStartElement()) {
        // A view into the reader's data, so it is compared before a branch reads on.
        const auto name = xml.name();
        // Compared by namespace URI, so the feed may bind it to another prefix.
        const bool inNamespace = xml.namespaceUri() == ns;
        if (inNamespace && name == u"version") {
            item.version = xml.readElementText().trimmed();
        } else if (inNamespace && name == u"shortVersionString") {
            item.shortVersion = xml.readElementText().trimmed();
        } else if (inNamespace && name == u"releaseNotesLink") {
            item.releaseNotesUrl = urlOf(xml.readElementText());
        } else if (inNamespace && name == u"minimumSystemVersion") {
            item.minimumSystemVersion = xml.readElementText().trimmed();
        } else if (inNamespace && name == u"os") {
            item.os = xml.readElementText().trimmed();
        } else if (xml.namespaceUri().isEmpty() && name == u"title") {
            item.title = xml.readElementText().trimmed();
        } else if (xml.namespaceUri().isEmpty() && name == u"link") {
            item.downloadPageUrl = urlOf(xml.readElementText());
        } else if (xml.namespaceUri().isEmpty() && name == u"enclosure") {
            const auto attributes = xml.attributes();
            item.enclosureUrl = urlOf(attributes.value(QLatin1String("url")).toString());
            item.enclosureLength = attributes.value(QLatin1String("length")).toLongLong();
            // The release fields may also sit on the enclosure; the item's own elements win.
            if (item.version.isEmpty())
                item.version = attributes.value(ns, QLatin1String("version")).toString().trimmed();
            // Holds in either order: an element read earlier leaves the field filled, and one read
            // later overwrites what the enclosure gave.
            if (item.shortVersion.isEmpty())
                item.shortVersion =
                    attributes.value(ns, QLatin1String("shortVersionString")).toString().trimmed();
            if (item.os.isEmpty())
                item.os = attributes.value(ns, QLatin1String("os")).toString().trimmed();
            // Without the skip, the next readNextStartElement() would meet the enclosure's end
            // tag, return false and end the item early.
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    return item;
}

} // namespace

UpdatePlatform UpdatePlatform::current() {
#if defined(Q_OS_WIN)
    return {QStringLiteral("windows"), QOperatingSystemVersion::current().version().toString()};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("macos"), QOperatingSystemVersion::current().version().toString()};
#else
    // A minimum system version on Linux is therefore measured against the kernel, not the
    // distribution.
    return {QStringLiteral("linux"), QSysInfo::kernelVersion()};
#endif
}

int compareVersions(const QString& a, const QString& b) {
    // Empty text splits into one empty part and so compares like "0".
    const QStringList left = a.trimmed().split(u'.');
    const QStringList right = b.trimmed().split(u'.');
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const Component x = componentAt(left, i);
        const Component y = componentAt(right, i);
        if (x.number != y.number)
            return x.number < y.number ? -1 : 1;
        if (x.suffix == y.suffix)
            continue;
        // A pre-release ("3-beta") comes before the release ("3").
        if (x.suffix.isEmpty())
            return 1;
        if (y.suffix.isEmpty())
            return -1;
        // Two suffixes are ordered as plain text: "3-alpha" comes before "3-beta".
        return x.suffix < y.suffix ? -1 : 1;
    }
    return 0;
}

std::vector<AppcastItem> parseAppcast(const QByteArray& document) {
    QXmlStreamReader xml(document);
    // An empty document ends here too, as it has no start element.
    if (!xml.readNextStartElement() || xml.name() != u"rss")
        throw std::runtime_error("Update feed is not an RSS document");
    std::vector<AppcastItem> items;
    bool sawChannel = false;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"channel") {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"item") {
                xml.skipCurrentElement();
                continue;
            }
            AppcastItem item = readItem(xml);
            if (!item.version.isEmpty() && item.enclosureUrl.isValid() &&
                !item.enclosureUrl.isEmpty())
                items.push_back(std::move(item));
        }
    }
    // readNextStartElement() returns false on an error as well as at an end tag, so the loops
    // above end quietly on broken XML. Only this check tells the two apart, and the items read so
    // far are then dropped.
    if (xml.hasError())
        throw std::runtime_error("Update feed is malformed: " + xml.errorString().toStdString() +
                                 " at line " + std::to_string(xml.lineNumber()));
    // A channel without items is no error and gives an empty list.
    if (!sawChannel)
        throw std::runtime_error("Update feed has no channel");
    return items;
}

std::optional<AppcastItem> newestApplicableItem(const std::vector<AppcastItem>& items,
                                                const UpdatePlatform& platform) {
    std::optional<AppcastItem> newest;
    for (const auto& item : items) {
        if (!item.os.isEmpty() && item.os.compare(platform.os, Qt::CaseInsensitive) != 0)
            continue;
        if (!item.minimumSystemVersion.isEmpty() &&
            compareVersions(platform.systemVersion, item.minimumSystemVersion) < 0)
            continue;
        // Strictly greater, so of equal versions such as "1.2" and "1.2.0" the one listed first
        // stays.
        if (!newest || compareVersions(item.version, newest->version) > 0)
            newest = item;
    }
    return newest;
}

} // namespace senvo
