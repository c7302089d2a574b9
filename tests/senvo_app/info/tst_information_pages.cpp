// The information pages in the client's real window under Xvfb, opened through the one entry
// point the settings and login screens use and left with their back button, driven with the
// pointer and keyboard through the X server (XTest): the four documents, a document that cannot
// be read, links in documents, the licences and the log viewer.
#include "apps/app_look.h"
#include "core/app_core.h"
#include "signed_in_client.h"
#include "startup.h"

#include "senvo_server/src/auth/senvo_auth_client.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"

#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"
#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"
#include "senvo_native_tools/native/platform_native_tools.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <optional>

// Xlib last: its macros break Qt headers included after it.
#include "clipboard_reader.h"
#include "x11_pointer.h"
#include "x11_test_display.h"

using namespace senvo;
using senvo::testing::runTask;

namespace {

// Takes what QDesktopServices would hand to the system, per scheme.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Filled in click order and emptied by init() before each test, so a test can compare the
    // whole list with what its own clicks should have opened.
    QList<QUrl> urls;
public slots:
    // Has to stay a slot taking one QUrl: QDesktopServices::setUrlHandler finds it at run time by
    // the name "open", so renaming it would still compile but record nothing.
    void open(const QUrl& url) { urls << url; }
};

// The schemes that must be refused are listed too: with a handler in place, a script or file link
// that got through would land in the recorded list and fail the comparison instead of reaching the
// system.
const QStringList recordedSchemes{"http", "https", "mailto", "javascript", "file"};

// Undoes the sRGB transfer curve for each channel, then weights the channels. The weights add up
// to 1, so black gives 0 and white gives 1.
double relativeLuminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Sorts the two luminances itself, so the order of the arguments doesn't matter. Equal colours
// give 1, and black against white gives 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// One client serves the whole run, so the tests depend on each other's end state: a test starts on
// the home page in the light theme and has to return there before it ends. Only
// pagesWorkInTheSignedOutApp breaks this, which is why it is declared last; Qt Test runs the slots
// in the order of declaration.
class InformationPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::SignedInClient> signedIn;
    // Not owned: it points at the window inside signedIn, is set in initTestCase and must not be
    // used after signedIn.reset().
    QQuickWindow* window = nullptr;
    X11TestDisplay input;
    // Built from input, so it has to stay declared below it; members are initialised in the order
    // of declaration.
    X11Pointer pointer{input};
    OpenedUrls opened;

    AppCore& appCore() { return *signedIn->client().appCore; }
    QQuickItem* shown(const QString& name) { return signedIn->shown(name); }
    QQuickItem* shownIn(QQuickItem* root, const QString& name) {
        // value(0) gives null for an empty list, so "not shown" comes back as a null pointer that
        // callers can test. With several matches the first one counts.
        return testing::shownItems(root, name).value(0);
    }

    // Lower-case letters and '-' through the X server, as a person types them.
    void typeText(const QString& text) {
        for (const QChar c : text) {
            // XStringToKeysym takes keysym names. A lower-case letter is its own name, but '-' is
            // called "minus", so it needs its own case; other punctuation would need one as well.
            input.tap(c == u'-' ? KeySym(XK_minus)
                                : XStringToKeysym(QString(c).toLatin1().constData()));
            QTest::qWait(20);
        }
    }
    // As a person clicks: on a page that has arrived (a navigator ignores presses while its
    // pages move).
    void clickCentre(QQuickItem* item) {
        // A null item fails the test here and returns before the pointer helper can be handed it.
        QVERIFY(item);
        // The order matters: the transition must have ended and the layout be done before the
        // centre is worked out, or the click would go to where the item used to be.
        waitForNavigator();
        signedIn->layOut();
        pointer.clickCentre(item);
    }

    // Runs a QML expression where the home page was written: Senvo.App and the kit are in scope.
    QVariant evaluate(const QString& expression) {
        // Works only while the home page is shown. Once an information page covers it, the result
        // is an invalid QVariant, which the openers below turn into a null item, so a test has to
        // leave one page before it opens the next.
        QQuickItem* context = shown("homePage");
        if (!context)
            return {};
        QQmlExpression e(qmlContext(context), context, expression);
        const QVariant result = e.evaluate();
        // A QML error doesn't fail the test by itself. It is written as a warning, and the caller
        // then notices the null item.
        if (e.hasError())
            qWarning() << e.error().toString();
        return result;
    }
    QObject* informationPages() {
        return evaluate(QStringLiteral("InformationPages")).value<QObject*>();
    }
    // The kind is pasted into a quoted QML string without escaping, so it must not contain quotes
    // or backslashes. The item returned is the page itself, or null if the expression failed.
    QQuickItem* open(const QString& kind) {
        return evaluate(QStringLiteral("InformationPages.open(this, \"%1\")").arg(kind))
            .value<QQuickItem*>();
    }
    // A document page for any asset path, as the openers build it.
    QQuickItem* openDocument(const QString& assetPath) {
        // Goes past the list of known kinds, so a test can show a missing file or one it wrote
        // itself. The title is always "Test", and the path is pasted in unescaped, as in open().
        return evaluate(
                   QStringLiteral("Navigator.openPage(this, InformationPages.markdownAssetPage, "
                                  "{ windowActions: InformationPages.windowActionsOf(this), "
                                  "assetPath: \"%1\", titleBuilder: () => \"Test\" }, null)")
                       .arg(assetPath))
            .value<QQuickItem*>();
    }
    // Until the navigator's push or pop transition has ended, its pages move.
    void waitForNavigator() {
        // Waits for every navigator shown, one after the other. If none is shown the loop has
        // nothing to do and returns at once.
        for (auto* navigator : signedIn->allShown(QStringLiteral("appNavigator")))
            QTRY_VERIFY(!navigator->property("busy").toBool());
    }
    void leaveWithBack(QQuickItem* page, const QString& backName) {
        waitForNavigator();
        // The page may be destroyed once it is popped. The QPointer turns null in that case, so
        // the check below accepts both a deleted and a hidden page without touching freed memory.
        QPointer<QQuickItem> guard(page);
        clickCentre(shownIn(page, backName));
        QTRY_VERIFY(!guard || !guard->isVisible());
        // The next evaluate() needs the home page as its context, so leaving is complete only when
        // it is back. For the same reason this helper doesn't suit pages that return elsewhere,
        // such as the licence detail or a page opened from the login screen.
        QTRY_VERIFY(shown("homePage"));
        waitForNavigator();
    }
    void setTheme(AppThemeMode mode) {
        signedIn->setTheme(mode);
        QTest::qWait(150);
    }
    void screenshot(const QString& name) {
        QTest::qWait(400); // the push transition
        signedIn->saveScreenshot(name);
    }

    // Points of a text item where each link sits, found by asking the item.
    QHash<QString, QPointF> linkPositions(QQuickItem* text) {
        QHash<QString, QPointF> found;
        // Probes a grid of 3 pixels and keeps the first hit for each link, moved 2 pixels to the
        // right so that the point lies inside the text and not on its edge. A link starting at x =
        // 10 is missed at 2, 5 and 8, hit at 11 and stored as 13. Results are keyed by target, so
        // two links to the same target would count as one.
        for (qreal y = 2; y < text->height(); y += 3) {
            for (qreal x = 2; x < text->width(); x += 3) {
                QString link;
                // Called by name through the meta-object, as the text item is known here only as a
                // QQuickItem. If the call fails, link stays empty and the point counts as having
                // no link.
                QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link),
                                          Q_ARG(qreal, x), Q_ARG(qreal, y));
                if (!link.isEmpty() && !found.contains(link))
                    found.insert(link, QPointF(x + 2, y));
            }
        }
        return found;
    }

    // The links document lies beside the test binary, where an operator's documents go.
    void writeAsset(const QString& name, const QByteArray& text) {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
        QDir().mkpath(dir);
        // Truncate replaces the file of an earlier run. The text is flushed when file goes out of
        // scope, so it is complete on disk by the time the caller opens the page.
        QFile file(dir + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    void initTestCase() {
        // A failure in initTestCase makes Qt Test skip the test functions, so without a display
        // nothing goes on to use the pointer or keyboard.
        QVERIFY(input.get());
        for (const auto& scheme : recordedSchemes)
            QDesktopServices::setUrlHandler(scheme, &opened, "open");
        signedIn = std::make_unique<testing::SignedInClient>();
        signedIn->start();
        window = &signedIn->window();
        // linksOpenOnlyWebAndMailAddresses uses scene coordinates directly as pixel positions in a
        // grabbed image, which holds only when one logical pixel is one device pixel.
        QCOMPARE(window->devicePixelRatio(), 1.0);
        QTRY_VERIFY(shown("homePage"));
        // Room for the documents: the signed-in window is as small as its home page.
        appCore().platform.window.resize(500, 700);
        // The resize takes effect asynchronously, so this waits for the window to have grown
        // instead of reading its height straight away.
        QTRY_VERIFY(window->height() > 400);
    }

    void cleanupTestCase() {
        for (const auto& scheme : recordedSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
        // Destroys the client while the display connection and pointer still exist. Left to the
        // destructor it would go last, because signedIn is the first member declared.
        signedIn.reset();
    }

    void init() {
        pointer.park();
        opened.urls.clear();
    }

    // The titles are compared literally, so the client has to run in German. "shows" is a phrase
    // from the document's body for the four documents and the application name for the licences;
    // the log row's value is not used by any check.
    void eachPageOpensAndLeavesWithBack_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("backName");
        QTest::addColumn<QString>("shows");
        QTest::newRow("terms") << "tos"
                               << "markdownAssetPage"
                               << "Nutzungsbedingungen"
                               << "pageHeaderBack"
                               << "Spracherkennung macht Fehler";
        QTest::newRow("privacy") << "privacy"
                                 << "markdownAssetPage"
                                 << "Datenschutzerklärung"
                                 << "pageHeaderBack"
                                 << "bei jedem Start mit gespeicherter Sitzung";
        QTest::newRow("imprint") << "imprint"
                                 << "markdownAssetPage"
                                 << "Impressum"
                                 << "pageHeaderBack"
                                 << "SENVO_INFO_DOCUMENTS_DIR";
        QTest::newRow("about") << "about"
                               << "markdownAssetPage"
                               << "Über uns"
                               << "pageHeaderBack"
                               << "SpeechMike III";
        QTest::newRow("licences") << "licenses"
                                  << "licensesPage"
                                  << "Lizenzen"
                                  << "pageHeaderBack"
                                  << "Senvo";
        QTest::newRow("log") << "log"
                             << "logViewerPage"
                             << "Log"
                             << "logViewerBack"
                             << "";
    }
    void eachPageOpensAndLeavesWithBack() {
        QFETCH(QString, kind);
        QFETCH(QString, pageName);
        QFETCH(QString, title);
        QFETCH(QString, backName);
        QFETCH(QString, shows);
        // Connected before the page opens so that no signal is missed. The old string form of
        // SIGNAL is needed because the object is known only as a QObject.
        QSignalSpy closed(informationPages(), SIGNAL(pageClosed(QString)));
        QQuickItem* page = open(kind);
        QVERIFY(page);
        // Compares pointers, not just names: the item the opener returned must be the very page on
        // screen.
        QTRY_VERIFY(shown(pageName) == page);
        QTRY_VERIFY(!shown("homePage"));
        // Under the client's own title bar, without settings button or logo action.
        QQuickItem* header = shownIn(page, "desktopHeader");
        QVERIFY(header);
        QVERIFY(!shownIn(header, "settingsButton"));
        QVERIFY(!shownIn(header, "logoButton")->isEnabled());
        QQuickItem* titleItem = shownIn(page, kind == "log" ? "logViewerTitle" : "pageHeaderTitle");
        QVERIFY(titleItem);
        QCOMPARE(titleItem->property("text").toString(), title);
        if (pageName == "markdownAssetPage") {
            QTRY_VERIFY(shownIn(page, "documentText"));
            // Text and progress indicator exclude each other: once the document has loaded, the
            // indicator must be gone. The test for an unreadable document checks the reverse.
            QVERIFY(!shownIn(page, "documentProgress"));
            const QString text = shownIn(page, "documentText")->property("text").toString();
            QVERIFY2(text.contains(shows), qPrintable(shows));
        } else if (pageName == "licensesPage") {
            QTRY_VERIFY(shownIn(page, "licensesApplicationName"));
            QCOMPARE(shownIn(page, "licensesApplicationName")->property("text").toString(), shows);
            QTRY_VERIFY(shownIn(page, "licenseEntry"));
        }
        leaveWithBack(page, backName);
        // Exactly one signal, carrying the kind that was passed to open(). A page that reported
        // its closing twice, or under another kind, fails here.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().first().toString(), kind);
    }

    // Opened twice from another place (the login screens) it is the same page.
    void namedOpenersOpenTheSamePages() {
        // The titles contain umlauts and are therefore decoded as UTF-8 below, while the opener
        // names are plain ASCII and Latin-1 is enough for them.
        for (const auto& [opener, title] :
             {std::pair{"openToSPage", "Nutzungsbedingungen"},
              std::pair{"openPrivacyPolicyPage", "Datenschutzerklärung"},
              std::pair{"openImprintPage", "Impressum"}, std::pair{"openAboutPage", "Über uns"},
              std::pair{"openLicensesPage", "Lizenzen"}}) {
            QQuickItem* page =
                evaluate(QStringLiteral("InformationPages.%1(this)").arg(QLatin1String(opener)))
                    .value<QQuickItem*>();
            QVERIFY2(page, opener);
            QTRY_COMPARE(shownIn(page, "pageHeaderTitle")->property("text").toString(),
                         QString::fromUtf8(title));
            leaveWithBack(page, "pageHeaderBack");
        }
        // Despite its name this opener leads to the log viewer, which has its own back button, so
        // it can't be a row in the loop above.
        QQuickItem* log =
            evaluate(QStringLiteral("InformationPages.openAdvancedSettingsPage(this)"))
                .value<QQuickItem*>();
        QVERIFY(log);
        QCOMPARE(log->objectName(), QStringLiteral("logViewerPage"));
        leaveWithBack(log, "logViewerBack");
    }

    void documentThatCannotBeReadKeepsTheProgressIndicator() {
        QQuickItem* page = openDocument(QStringLiteral("assets/missing.md"));
        QVERIFY(page);
        QTRY_VERIFY(shownIn(page, "documentProgress"));
        // The indicator also shows briefly during a normal load. Only after a further second does
        // its presence show that the state lasts, so it is looked up afresh afterwards.
        QTest::qWait(1000);
        QQuickItem* progress = shownIn(page, "documentProgress");
        QVERIFY(progress);
        QVERIFY(progress->property("running").toBool());
        QVERIFY(!shownIn(page, "documentText"));
        // contains() on a string list compares whole entries, so the logged message must match
        // this text exactly, path included.
        QVERIFY(larko::LogHistory::shared().lines().contains(
            QStringLiteral("Could not load the document assets/missing.md")));
        leaveWithBack(page, "pageHeaderBack");
    }

    // Only web and mail links reach the system; script and local-file links do nothing. In the
    // dark theme the links stand out from the background.
    void linksOpenOnlyWebAndMailAddresses() {
        // Five different targets: two that may be opened and three that must be refused, the last
        // of them a relative path without any scheme.
        writeAsset(QStringLiteral("links.md"), "# Links\n\n"
                                               "[Webseite](https://example.org/page)\n\n"
                                               "[Schreiben](mailto:info@example.org)\n\n"
                                               "[Skript](javascript:alert(1))\n\n"
                                               "[Datei](file:///etc/passwd)\n\n"
                                               "[Relativ](other.md)\n");
        setTheme(AppThemeMode::dark);
        QQuickItem* page = openDocument(QStringLiteral("assets/links.md"));
        QVERIFY(page);
        QTRY_VERIFY(shownIn(page, "documentText"));
        // Lets the push transition finish first; positions and pixels taken while the page is
        // still moving would be wrong.
        QTest::qWait(400);
        QQuickItem* text = shownIn(page, "documentText");
        const auto links = linkPositions(text);
        QCOMPARE(links.size(), 5);

        // Readable: the brightest pixels of the web link against the page behind it.
        const QImage image = window->grabWindow();
        const QPointF at = text->mapToScene(links.value("https://example.org/page"));
        // Sampled 4 pixels in from the top right corner of the text item, where the short heading
        // doesn't reach.
        const QColor background =
            image.pixelColor(text->mapToScene({text->width() - 4, 4}).toPoint());
        QColor linkPixel = background;
        // Glyph edges are blended with the background, so a single pixel says little. This
        // searches 44 by 13 pixels around the link's start and keeps the one with the strongest
        // contrast; starting from the background itself means a contrast of 1 if no text is found.
        for (int dx = -4; dx < 40; ++dx)
            for (int dy = -6; dy <= 6; ++dy) {
                const QColor c = image.pixelColor(at.toPoint() + QPoint(dx, dy));
                if (contrast(c, background) > contrast(linkPixel, background))
                    linkPixel = c;
            }
        // 4.5 is the usual WCAG minimum for normal text. White text would pass this too, hence the
        // check for a blue tint that follows.
        QVERIFY2(contrast(linkPixel, background) >= 4.5,
                 qPrintable(linkPixel.name() + " on " + background.name()));
        QVERIFY2(linkPixel.blue() > linkPixel.red(), qPrintable(linkPixel.name())); // still a link

        // The refused links are clicked first: if one of them did open something, its entry would
        // stand ahead of the two expected ones and the comparison of the list would fail.
        for (const auto& link :
             {QStringLiteral("javascript:alert(1)"), QStringLiteral("file:///etc/passwd"),
              QStringLiteral("other.md"), QStringLiteral("https://example.org/page"),
              QStringLiteral("mailto:info@example.org")}) {
            QVERIFY2(links.contains(link), qPrintable(link));
            pointer.click(pointer.onScreen(text, links.value(link)));
        }
        QTRY_COMPARE(opened.urls.size(), 2);
        // Gives a late, unwanted opening time to arrive before the list is compared in full.
        QTest::qWait(200);
        QCOMPARE(opened.urls,
                 (QList<QUrl>{QUrl("https://example.org/page"), QUrl("mailto:info@example.org")}));
        const auto log = larko::LogHistory::shared().lines();
        // Counts over the whole log history, not just this test, so an earlier test that clicked a
        // refused link would upset the 3.
        QCOMPARE(log.filter(QStringLiteral("Refused to open a document link")).size(), 3);
        leaveWithBack(page, "pageHeaderBack");
        setTheme(AppThemeMode::light);
    }

    void licencesShowQtsOwnLicenceText() {
        QQuickItem* page = open(QStringLiteral("licenses"));
        QVERIFY(page);
        QTRY_VERIFY(shownIn(page, "licenseEntry"));
        auto* list = qobject_cast<QQuickItem*>(shownIn(page, "licenseList"));
        QVERIFY(list);
        // Scroll until Qt's base package is in view.
        QQuickItem* qt = nullptr;
        // Scrolls at most 200 times 60 = 12000 pixels, then gives up and lets the check below
        // fail. An entry counts only when it lies wholly inside the list, so that its centre can
        // be clicked: in a list 600 high, one 50 high at y = 580 ends at 630 and is passed over,
        // but the next step brings it to 520 and it is taken.
        for (int step = 0; step < 200 && !qt; ++step) {
            for (auto* entry : testing::shownItems(page, "licenseEntry")) {
                if (entry->property("title").toString() == "qt6-base" &&
                    entry->mapToItem(list, QPointF(0, 0)).y() >= 0 &&
                    entry->mapToItem(list, QPointF(0, entry->height())).y() <= list->height())
                    qt = entry;
            }
            if (!qt) {
                list->setProperty("contentY", list->property("contentY").toReal() + 60);
                QTest::qWait(20);
            }
        }
        QVERIFY(qt);
        QVERIFY(qt->property("subtitle").toString().contains("libQt6Core.so.6"));
        clickCentre(qt);
        QTRY_VERIFY(shown("licenseDetailPage"));
        waitForNavigator();
        QQuickItem* detail = shown("licenseDetailPage");
        const QString text = shownIn(detail, "licenseText")->property("text").toString();
        QVERIFY(text.contains("The Qt Company"));
        QVERIFY(text.contains("GNU LESSER GENERAL PUBLIC LICENSE"));
        QVERIFY(text.contains("Version 3"));
        QTRY_VERIFY(shownIn(detail, "pageHeaderBack"));
        // Going back from the detail page leads to the licences, not to the home page, so
        // leaveWithBack() fits only the second step and the first is written out here.
        QPointer<QQuickItem> detailGuard(detail);
        clickCentre(shownIn(detail, "pageHeaderBack"));
        QTRY_VERIFY(!detailGuard || !detailGuard->isVisible());
        QTRY_VERIFY(shown("licensesPage"));
        leaveWithBack(page, "pageHeaderBack");
    }

    void logViewerFollowsFiltersCopiesAndSaves() {
        const QString secret = QStringLiteral("tok-9f2c7a1e5b-secret");
        larko::LogRedaction::registerSecret(secret);
        // Runs on an early return from a failed check as well, so the secret doesn't stay
        // registered for later tests. It captures by reference, which works because secret is
        // declared before it and so outlives it.
        auto unregister = qScopeGuard([&] { larko::LogRedaction::unregisterSecret(secret); });
        QQuickItem* page = open(QStringLiteral("log"));
        QVERIFY(page);
        QTRY_VERIFY(shownIn(page, "logLine"));
        // The object whose count gives the number of lines left after filtering. shownTexts()
        // below reads the rows on screen instead, so the two check the filter from both sides.
        QObject* lines = page->findChild<QObject*>(QStringLiteral("logLines"));
        QVERIFY(lines);

        // Live: lines logged now appear; a secret in them is replaced before the line reaches
        // the history, so neither the viewer nor a copy or file ever holds it.
        larko::logLine(QStringLiteral("infopages-probe one"));
        larko::logLine(QStringLiteral("infopages-probe two with ") + secret);
        larko::logLine(QStringLiteral("infopages-probe three"));
        auto shownTexts = [&] {
            QStringList texts;
            for (auto* line : testing::shownItems(page, "logLine"))
                texts << line->property("line").toString();
            return texts;
        };
        QTRY_VERIFY(shownTexts().contains("infopages-probe three"));
        QVERIFY(shownTexts().contains("infopages-probe two with [redacted]"));
        for (const auto& line : larko::LogHistory::shared().lines())
            QVERIFY2(!line.contains(secret), qPrintable(line));

        // Filter by typing: the field has the focus from the start.
        QTRY_VERIFY(shownIn(page, "logFilter")->hasActiveFocus());
        // The first letter goes alone and is waited for, which proves that key presses reach the
        // field before the rest is typed. The filter stops ahead of the space because typeText()
        // handles only lower-case letters and '-'.
        input.tap(XK_i);
        QTRY_COMPARE(shownIn(page, "logFilter")->property("text").toString(), QStringLiteral("i"));
        typeText(QStringLiteral("nfopages-probe"));
        QTRY_COMPARE(lines->property("count").toInt(), 3);
        QTRY_COMPARE(shownTexts(),
                     (QStringList{"infopages-probe one", "infopages-probe two with [redacted]",
                                  "infopages-probe three"}));
        // Each line ends with a newline, the last one too. The clipboard and the saved file must
        // both match this text exactly.
        const QString expected = QStringLiteral(
            "infopages-probe one\ninfopages-probe two with [redacted]\ninfopages-probe three\n");

        // Copy all: the lines shown, as another application reads the clipboard.
        clickCentre(shownIn(page, "logCopyAll"));
        QTRY_COMPARE(testing::clipboardOfAnotherProcess(), expected);

        // Save: a new file in the documents folder, named for the moment.
        const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // Listed before the click, since files of earlier runs may be there. Taking these names
        // out of the later listing leaves just the new file: with 2 before and 3 after, one name
        // remains.
        const auto before = documents.entryList({"senvo-log-*.txt"}, QDir::Files);
        clickCentre(shownIn(page, "logSave"));
        QStringList created;
        // The assignment sits inside the condition on purpose: each retry lists the folder again,
        // and created holds the listing that finally matched.
        QTRY_VERIFY((created = documents.entryList({"senvo-log-*.txt"}, QDir::Files)).size() ==
                    before.size() + 1);
        for (const auto& name : before)
            created.removeOne(name);
        QFile saved(documents.filePath(created.value(0)));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), expected);
        // The log tells of the user's dictations: no other account may read it.
        QCOMPARE(saved.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);

        // A new matching line still appears while filtered; others do not.
        larko::logLine(QStringLiteral("unrelated line"));
        larko::logLine(QStringLiteral("infopages-probe four"));
        QTRY_COMPARE(lines->property("count").toInt(), 4);
        QTRY_VERIFY(shownTexts().contains("infopages-probe four"));
        leaveWithBack(page, "logViewerBack");
    }

    // Pictures for a person to judge: a document, the licences and the log viewer in both
    // themes (the log viewer is dark in both).
    void screenshots() {
        // A toast still up from an earlier test would otherwise appear in the pictures.
        larko::ToastCenter::shared().dismissAll();
        for (const auto& [mode, theme] :
             {std::pair{AppThemeMode::light, "light"}, std::pair{AppThemeMode::dark, "dark"}}) {
            setTheme(mode);
            // Gives six files, named by page and theme, such as info-privacy-light.png. Nothing
            // compares the images; the test fails only if a page doesn't open or can't be left.
            for (const auto& kind : {"privacy", "licenses", "log"}) {
                QQuickItem* page = open(QLatin1String(kind));
                QVERIFY(page);
                QTest::qWait(300);
                screenshot(QStringLiteral("info-%1-%2.png")
                               .arg(QLatin1String(kind), QLatin1String(theme)));
                leaveWithBack(page,
                              kind == QLatin1String("log") ? "logViewerBack" : "pageHeaderBack");
            }
        }
        setTheme(AppThemeMode::light);
    }
    // Last: the signed-out app (the login screens open the terms and the privacy policy).
    void pagesWorkInTheSignedOutApp() {
        runTask(appCore().backendBloc->authClient().signOut());
        QTRY_VERIFY(shown("loginApp"));
        // evaluate() can't be used after signing out because the home page is gone, so the
        // expression runs in the context of the login app instead.
        QQuickItem* loginApp = shown("loginApp");
        QQmlExpression e(qmlContext(loginApp), loginApp,
                         QStringLiteral("InformationPages.open(this, \"privacy\")"));
        auto* page = e.evaluate().value<QQuickItem*>();
        QVERIFY2(!e.hasError(), qPrintable(e.error().toString()));
        QVERIFY(page);
        QTRY_VERIFY(shown("markdownAssetPage") == page);
        QTRY_VERIFY(shownIn(page, "documentText"));
        waitForNavigator();
        QPointer<QQuickItem> guard(page);
        clickCentre(shownIn(page, "pageHeaderBack"));
        QTRY_VERIFY(!guard || !guard->isVisible());
        // Back has to lead to the login app, which is why the steps of leaveWithBack() are
        // repeated above without its wait for the home page.
        QVERIFY(shown("loginApp"));
    }
};

// Written out instead of using QTEST_MAIN so that prepareProcess() can run before the application
// object exists and the log handler can be installed before the first test.
int main(int argc, char** argv) {
    prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();
    // Declared after app and therefore destroyed before it, so the items and windows the test
    // holds never outlive the application object.
    InformationPagesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_information_pages.moc"
