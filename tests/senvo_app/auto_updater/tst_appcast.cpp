/*
 * Tests the update feed code in three steps: ordering version texts, turning feed XML into items,
 * and choosing the item to offer. The last step rests on the first, because both the newest
 * release and the minimum system version are decided by comparing versions. The tests work on
 * literals alone, with no network or files.
 */
#include "senvo_app/auto_updater/appcast.h"

#include <QTest>

#include <stdexcept>

using senvo::AppcastItem;

class AppcastTest : public QObject {
    Q_OBJECT

private slots:
    void compareVersions_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        // The second parts compare as 10 > 9, while a plain text comparison would put "1.10"
        // before "1.9".
        QTest::newRow("numeric, not textual") << "1.10"
                                              << "1.9" << 1;
        QTest::newRow("more digits in first part") << "2"
                                                   << "10" << -1;
        QTest::newRow("equal") << "1.4.0.7"
                               << "1.4.0.7" << 0;
        QTest::newRow("missing parts count as zero") << "1.2"
                                                     << "1.2.0.0" << 0;
        // The first three parts tie, so the fourth decides: 7 < 12.
        QTest::newRow("build number decides") << "1.4.0.7"
                                              << "1.4.0.12" << -1;
        // The numbers are equal, as 1.0.0 and 1.0 differ only in a zero part, so the suffix
        // decides, and having one ranks lower.
        QTest::newRow("pre-release before release") << "1.0.0-beta"
                                                    << "1.0" << -1;
        // With equal numbers and a suffix on both sides, the suffixes are compared: b1 comes
        // before b2.
        QTest::newRow("pre-releases by suffix") << "1.0b1"
                                                << "1.0b2" << -1;
        QTest::newRow("blank around") << " 3.1 "
                                      << "3.1" << 0;
    }
    void compareVersions() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        // Reduces a result to -1, 0 or 1, so the test relies on its sign alone and not on its
        // size.
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(sign(senvo::compareVersions(a, b)), expected);
        // Swapping the arguments must flip the sign, otherwise picking a newest item would depend
        // on the order of the list.
        QCOMPARE(sign(senvo::compareVersions(b, a)), -expected);
    }

    void parseReadsEveryFieldAndSkipsUnofferableItems() {
        // Four items: one with its release fields as elements, one with them as attributes of the
        // enclosure, one without a version and one without an enclosure. The last two cannot be
        // offered.
        const QByteArray feed =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<rss version=\"2.0\" "
            "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
            "  <channel>\n"
            "    <title>Senvo</title>\n"
            "    <item>\n"
            "      <title>Senvo 1.5</title>\n"
            "      <link>https://senvo.example/download</link>\n"
            "      <sparkle:version>1.5.0.3</sparkle:version>\n"
            "      <sparkle:shortVersionString>1.5</sparkle:shortVersionString>\n"
            "      "
            "<sparkle:releaseNotesLink>https://senvo.example/notes/1.5</sparkle:releaseNotesLink>\n"
            "      <sparkle:minimumSystemVersion>10.0.17763</sparkle:minimumSystemVersion>\n"
            "      <enclosure url=\"https://senvo.example/senvo-1.5.msix\" length=\"52428800\" "
            "type=\"application/octet-stream\"/>\n"
            "    </item>\n"
            "    <item>\n"
            "      <title>Release fields on the enclosure</title>\n"
            "      <enclosure url=\"https://senvo.example/senvo-1.4.msix\" length=\"10\" "
            "sparkle:version=\"1.4.0.0\"\n"
            "                 sparkle:shortVersionString=\"1.4\" sparkle:os=\"windows\"/>\n"
            "    </item>\n"
            "    <item><title>No version</title><enclosure url=\"https://senvo.example/x.msix\" "
            "length=\"1\"/></item>\n"
            "    <item><title>No enclosure</title><sparkle:version>9.0</sparkle:version></item>\n"
            "  </channel>\n"
            "</rss>\n";
        const auto items = senvo::parseAppcast(feed);
        // An incomplete item is left out without failing the feed, so two of the four remain, in
        // feed order.
        QCOMPARE(items.size(), 2u);
        const AppcastItem& first = items[0];
        QCOMPARE(first.title, QStringLiteral("Senvo 1.5"));
        QCOMPARE(first.version, QStringLiteral("1.5.0.3"));
        QCOMPARE(first.displayVersion(), QStringLiteral("1.5"));
        QCOMPARE(first.downloadPageUrl, QUrl("https://senvo.example/download"));
        QCOMPARE(first.enclosureUrl, QUrl("https://senvo.example/senvo-1.5.msix"));
        QCOMPARE(first.enclosureLength, 52428800);
        QCOMPARE(first.releaseNotesUrl, QUrl("https://senvo.example/notes/1.5"));
        QCOMPARE(first.minimumSystemVersion, QStringLiteral("10.0.17763"));
        // An item that names no system has an empty os, which the selection below treats as
        // fitting any platform.
        QVERIFY(first.os.isEmpty());
        // This item has no version element; the value comes from the attribute on its enclosure.
        QCOMPARE(items[1].version, QStringLiteral("1.4.0.0"));
        QCOMPARE(items[1].displayVersion(), QStringLiteral("1.4"));
        QCOMPARE(items[1].os, QStringLiteral("windows"));
    }

    void parseRejectsWhatIsNoFeed_data() {
        QTest::addColumn<QByteArray>("document");
        // Each row must throw rather than give an empty list, so that a broken answer cannot pass
        // for a feed with no releases. Well-formed XML is not enough: the HTML page and the rss
        // without a channel are refused too.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("html page") << QByteArray("<html><body>Not found</body></html>");
        QTest::newRow("cut off") << QByteArray("<rss><channel><item><title>x</title>");
        QTest::newRow("not xml") << QByteArray("{\"version\": \"2.0\"}");
        QTest::newRow("rss without channel") << QByteArray("<rss version=\"2.0\"></rss>");
    }
    void parseRejectsWhatIsNoFeed() {
        QFETCH(QByteArray, document);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, senvo::parseAppcast(document));
    }

    void newestApplicableItemSkipsOtherPlatformsAndNewerSystems() {
        const auto item = [](QString version, QString os = {}, QString minimumSystem = {}) {
            AppcastItem i;
            i.version = std::move(version);
            i.os = std::move(os);
            i.minimumSystemVersion = std::move(minimumSystem);
            return i;
        };
        // The newest applicable release is neither first nor last, and higher versions with unmet
        // conditions stand after it, so position in the list cannot give the right answer.
        const std::vector<AppcastItem> items{item("1.9.0.0"), item("1.10.0.0", "windows"),
                                             item("3.0.0.0", "macos"),
                                             item("2.0.0.0", "", "10.0.22000"), item("1.2.0.0")};
        const senvo::UpdatePlatform windows10{"windows", "10.0.19045"};
        QCOMPARE(senvo::newestApplicableItem(items, windows10)->version,
                 QStringLiteral("1.10.0.0"));
        const senvo::UpdatePlatform windows11{"Windows", "10.0.22631"};
        QCOMPARE(senvo::newestApplicableItem(items, windows11)->version, QStringLiteral("2.0.0.0"));
        // With nothing to choose from the result is empty, so callers have to test it before using
        // it.
        QVERIFY(!senvo::newestApplicableItem({}, windows10));
    }
};

QTEST_GUILESS_MAIN(AppcastTest)
#include "tst_appcast.moc"
