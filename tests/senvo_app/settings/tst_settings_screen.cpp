// The settings screen as a person uses it: the real client signed in against the devserver,
// pointer and keys injected through the X server (XTest), PulseAudio's virtual microphones, and
// the preference store read back after a restart. Screenshots of the page and the hotkey modal
// in both themes go to artifacts/.
#include "blocs/text_delivery.h"
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "dictation_rig.h"
#include "settings/paste_rules_setting.h"
#include "signed_in_client.h"
#include "startup.h"
#include "utils/key_events.h"

#include "larko_utils/store/key_value_store.h"
#include "senvo_db/src/db/credentials_store/credentials_bloc.h"
#include "support/devserver_fixture.h"
#include "support/toasts.h"
#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"

#include "larko_utils/log/log.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Xlib last: its macros break Qt headers included after it.
#include "paste_target_process.h"
#include "x11_pointer.h"
#include "x11_test_display.h"

using namespace senvo;
using senvo::testing::runTask;
namespace ids = senvo::LogicalKeyIds;

namespace {

const QString settingsKey = QStringLiteral("senvo_app_settings_v1.app_settings");
const QString consentPath = QStringLiteral("/user/v1/update_user_settings");

QString storedSettingsText() {
    QSettings settings;
    settings.sync();
    return settings.value(settingsKey).toString();
}

// Runs pactl with the test's PulseAudio server; returns its output.
QString pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        qFatal("pactl %s failed: %s", qPrintable(arguments.join(' ')),
               process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A further microphone on the virtual sink's monitor; returns the module to unload it with.
QString plugMicrophone(const QString& name, const QString& description) {
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                  QStringLiteral("master=%1.monitor").arg(qEnvironmentVariable("SENVO_VMIC_SINK")),
                  QStringLiteral("source_name=") + name,
                  QStringLiteral("source_properties=device.description='%1'").arg(description)});
}

// The share of pixels whose lightness is above 200.
double brightShare(const QImage& image) {
    qint64 bright = 0, all = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3, ++all)
            if (image.pixelColor(x, y).lightness() > 200)
                ++bright;
    return double(bright) / double(std::max<qint64>(all, 1));
}

} // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir speechDir;
    QString speech;
    std::unique_ptr<testing::SignedInClient> client;
    QQuickWindow* window = nullptr;
    Window xid = 0;
    X11TestDisplay input;
    X11Pointer pointer{input, 80};
    Window elsewhere = 0;

    AuthenticatedCore& core() { return client->core(); }
    AppSettings settings() { return client->settings().currentAppSettings(); }
    QQuickItem* shown(const QString& name) { return client->shown(name); }
    QList<QQuickItem*> allShown(const QString& name) { return client->allShown(name); }

    // Ends the client and forgets its session in the keyring, so that the next client starts at
    // the login as a fresh one does. The running views are not told: they go with the client.
    void stopClient() {
        runTask(client->client().appCore->credentialsStore->removeValue(
            QString::fromLatin1(CredentialsBloc::sessionKey)));
        client.reset();
    }

    void startClient(const AppSettingsChanges& changes = {}) {
        client = std::make_unique<testing::SignedInClient>();
        client->start(changes);
        window = &client->window();
        xid = window->winId();
    }

    // Scrolls the settings list, or the modal, so that the item is inside the window.
    void reveal(QQuickItem* item) {
        // Sizes follow a change only once the window is polished.
        client->layOut();
        for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            auto* content = p->property("contentItem").value<QQuickItem*>();
            const double top = item->mapToItem(content, QPointF(0, 0)).y();
            const double maxY =
                std::max(0.0, p->property("contentHeight").toDouble() - p->height());
            p->setProperty("contentY", std::clamp(top - p->height() / 3, 0.0, maxY));
            // A press while the list still moves only stops it.
            QTRY_VERIFY(!p->property("moving").toBool());
        }
        client->layOut();
    }
    void click(QQuickItem* item) {
        QVERIFY(item);
        reveal(item);
        // A modal grows and moves when a row is added: click where the item has come to rest.
        QPointF before(-1, -1);
        QTRY_VERIFY([&] {
            client->layOut();
            const QPointF now = item->mapToScene(QPointF(0, 0));
            return std::exchange(before, now) == now;
        }());
        pointer.clickCentre(item);
        pointer.park();
    }
    void clickShown(const QString& name) {
        QTRY_VERIFY2(shown(name), qPrintable(name));
        // Modals and pages slide in: click where the item has come to rest.
        QTest::qWait(400);
        click(shown(name));
    }

    // The window's page stack has finished pushing or popping.
    void waitForNavigator() {
        QTRY_VERIFY(shown(QStringLiteral("appNavigator")) &&
                    !shown(QStringLiteral("appNavigator"))->property("busy").toBool());
    }

    void openSettings() {
        core().navigationBloc->changePage(NavigationPage::Settings);
        QTRY_VERIFY(shown(QStringLiteral("settingsPage")));
        client->layOut();
    }

    QString textOf(const QString& name) {
        QQuickItem* item = shown(name);
        return item ? item->property("text").toString()
                    : QStringLiteral("<%1 not shown>").arg(name);
    }

    // The kit tile's title label of a shown tile.
    QString tileTitle(const QString& name) {
        QQuickItem* tile = shown(name);
        return tile ? tile->property("title").toString() : QString();
    }

    // The titles of the shown sections, top to bottom.
    QStringList sectionTitles() {
        QList<QQuickItem*> titles = allShown(QStringLiteral("settingsSectionTitle"));
        std::sort(titles.begin(), titles.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        QStringList texts;
        for (auto* title : titles)
            texts << title->property("text").toString();
        return texts;
    }

    void saveScreenshot(const QString& name) {
        client->layOut();
        QTest::qWait(400);
        client->saveScreenshot(QStringLiteral("settings-%1.png").arg(name));
    }

    void focusClientWindow() {
        XSetInputFocus(input.get(), xid, RevertToParent, CurrentTime);
        XSync(input.get(), False);
        QTRY_COMPARE(QGuiApplication::focusWindow(), window);
    }
    void focusElsewhere() {
        XSetInputFocus(input.get(), elsewhere, RevertToParent, CurrentTime);
        XSync(input.get(), False);
        QTRY_VERIFY(QGuiApplication::focusWindow() != window);
    }

    double loudestLevel() {
        const auto levels = core().dictationBloc->amplitudes();
        return levels.isEmpty() ? 0.0 : *std::max_element(levels.begin(), levels.end());
    }

    void waitUntilIdle() {
        QTRY_VERIFY_WITH_TIMEOUT(!core().dictationBloc->isRecording(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            core().dictationBloc->status() == DictationRecordingStatus::finished ||
                core().dictationBloc->status() == DictationRecordingStatus::error,
            15000);
    }

    // The window elsewhere fetches no paste: the dictation's text is offered on a toast instead,
    // which would lie over the next test's clicks.
    void dismissTheOfferedText() {
        QTRY_VERIFY_WITH_TIMEOUT(
            testing::toastTitles().contains(QString::fromUtf8(TextDelivery::notTakenTitle)), 10000);
        larko::ToastCenter::shared().dismissAll();
    }

    // A dictation begun while `target` has the focus; returns once its text has been delivered
    // or offered.
    void dictateInto(testing::PasteTargetProcess& target) {
        target.focus();
        QTRY_VERIFY(QGuiApplication::focusWindow() != window);
        runTask(core().dictationBloc->startRecording());
        QTRY_VERIFY(core().dictationBloc->isRecording());
        QTest::qWait(800);
        runTask(core().dictationBloc->stopRecording(true));
        waitUntilIdle();
    }

    QQuickItem* ruleField() {
        QQuickItem* field = shown(QStringLiteral("pasteRuleApplicationField"));
        return field ? field->property("input").value<QQuickItem*>() : nullptr;
    }
    QString refusal() {
        QQuickItem* alert = shown(QStringLiteral("pasteRuleRefusal"));
        return alert ? alert->property("text").toString() : QString();
    }
    // The rows of the own rules as "application=profile".
    QStringList ruleRows() {
        QStringList rows;
        for (QQuickItem* row : allShown(QStringLiteral("pasteRule")))
            rows << row->property("application").toString() + "=" +
                        row->property("profile").toString();
        return rows;
    }
    QQuickItem* ruleRow(const QString& application) {
        for (QQuickItem* row : allShown(QStringLiteral("pasteRule")))
            if (row->property("application").toString() == application)
                return row;
        return nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(input.get());
        speech = testing::writeSpeech(
            speechDir.path(), QStringLiteral("Die Wunde heilt gut, Verband morgen wechseln"));
        // A plain window of another application, where the focus goes while the global hotkey
        // is pressed, so nothing is pasted into the client.
        elsewhere = input.createFocusedWindow();
        startClient({.themeMode = AppThemeMode::light,
                     .inputDeviceId = larko::SelectedValue<std::optional<QString>>{
                         qEnvironmentVariable("SENVO_VMIC_SOURCE")}});
        QTRY_VERIFY_WITH_TIMEOUT(core().dictationBloc->selectedInputDevice().has_value(), 10000);
    }

    void cleanupTestCase() { client.reset(); }

    void init() {
        // A script error in a view is a fault even when the screen looks right.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
        client->server().clearFaults();
        larko::ToastCenter::shared().dismissAll();
        pointer.park();
    }

    // Every section in its order, every tile with its texts, the account of the signed-in user.
    void signedInPageShowsEverySection() {
        openSettings();
        QTRY_COMPARE(sectionTitles(), (QStringList{"Account", "App", "Diktieren", "Datenschutz",
                                                   "Weiteres", "Updates"}));
        QTRY_VERIFY(core().userBloc->hasUser());
        QVERIFY(!core().userBloc->currentUser().name().isEmpty());
        QTRY_COMPARE(textOf(QStringLiteral("accountTileName")),
                     core().userBloc->currentUser().name());
        QVERIFY(textOf(QStringLiteral("accountTileEmail")).contains(QLatin1Char('@')));
        QCOMPARE(textOf(QStringLiteral("pageHeaderTitle")), QStringLiteral("Einstellungen"));
        // The plain frame: a settings button here would stack a second settings page.
        for (const char* button : {"settingsButton", "feedbackButton", "accountButton"})
            QVERIFY2(!shown(QLatin1String(button)), button);

        const QList<QPair<QString, QString>> titles{
            {"themeModeTile", "Erscheinungsbild"},
            {"homePageTypeTile", "Ansicht"},
            {"floatingTile", "Immer im Vordergrund"},
            {"translucentTile", "Durchscheinendes Fenster"},
            {"startAtLoginTile", "Mit dem System starten"},
            {"hotkeyTile", "Hotkey"},
            {"supportedDevicesTile", "Diktiergerät"},
            {"inputDeviceTile", "Mikrofon"},
            {"soundCuesTile", "Signaltöne"},
            {"pasteOnlyIntoStartWindowTile",
             "Nur in das Fenster einfügen, in dem das Diktat begann"},
            {"pasteRulesTile", "Einfügen je Anwendung"},
            {"trainingConsentSwitch", "Automatische Nutzung für Qualitätsverbesserung"},
            {"informationTile_tos", "Nutzungsbedingungen"},
            {"informationTile_privacy", "Datenschutzerklärung"},
            {"informationTile_imprint", "Impressum"},
            {"informationTile_licenses", "Lizenzen"},
            {"informationTile_log", "Erweiterte Einstellungen"},
            {"informationTile_about", "Über uns"},
            {"checkForUpdatesTile", "Nach Updates suchen"},
        };
        for (const auto& [name, title] : titles)
            QTRY_COMPARE(tileTitle(name), title);
        QCOMPARE(shown(QStringLiteral("floatingTile"))->property("subtitle").toString(),
                 QStringLiteral("Senvo bleibt über anderen Fenstern sichtbar."));
        QCOMPARE(shown(QStringLiteral("translucentTile"))->property("subtitle").toString(),
                 QStringLiteral("Der Hintergrund wird durchscheinend."));
        QCOMPARE(shown(QStringLiteral("hotkeyTile"))->property("subtitle").toString(),
                 QStringLiteral("Der Hotkey für die Diktierfunktion"));
        QCOMPARE(shown(QStringLiteral("inputDeviceTile"))->property("subtitle").toString(),
                 QStringLiteral("Dein aktuell ausgewähltes Mikrofon"));
        QVERIFY(shown(QStringLiteral("pasteOnlyIntoStartWindowTile"))->property("value").toBool());
        QCOMPARE(shown(QStringLiteral("pasteRulesTile"))->property("subtitle").toString(),
                 QStringLiteral("Keine eigenen Regeln"));
        QCOMPARE(shown(QStringLiteral("trainingConsentSwitch"))->property("subtitle").toString(),
                 QStringLiteral("Anonyme Sprachaufnahmen werden zur Optimierung verwendet. Kann "
                                "jederzeit deaktiviert werden."));
        // No SpeechMike on this machine.
        QCOMPARE(shown(QStringLiteral("supportedDevicesTile"))->property("subtitle").toString(),
                 QStringLiteral("Kein unterstütztes Diktiergerät erkannt"));
        QVERIFY(shown(QStringLiteral("noDeviceIcon")));
        QCOMPARE(textOf(QStringLiteral("hotkeyChipText")), QStringLiteral("Win (Rechts)"));
        QCOMPARE(textOf(QStringLiteral("homePageTypeValue")), QStringLiteral("Standard"));
        QVERIFY(textOf(QStringLiteral("settingsVersion")).startsWith(QStringLiteral("Version: ")));
        saveScreenshot(QStringLiteral("signed-in-light"));
        reveal(shown(QStringLiteral("settingsVersion")));
        saveScreenshot(QStringLiteral("signed-in-light-bottom"));
    }

    // The account tile opens the account page; the logo returns home.
    void accountTileAndLogoNavigate() {
        openSettings();
        clickShown(QStringLiteral("accountTile"));
        QTRY_COMPARE(core().navigationBloc->page(), NavigationPage::Account);
        openSettings();
        clickShown(QStringLiteral("logoButton"));
        QTRY_VERIFY(shown(QStringLiteral("homePage")));
    }

    // Each information tile opens its page; its back button returns to the settings.
    void informationTilesOpenTheirPages() {
        openSettings();
        struct Expected {
            const char* kind;
            const char* page;
            const char* back;
        };
        const Expected kinds[]{{"tos", "markdownAssetPage", "pageHeaderBack"},
                               {"privacy", "markdownAssetPage", "pageHeaderBack"},
                               {"imprint", "markdownAssetPage", "pageHeaderBack"},
                               {"licenses", "licensesPage", "pageHeaderBack"},
                               {"log", "logViewerPage", "logViewerBack"},
                               {"about", "markdownAssetPage", "pageHeaderBack"}};
        for (const auto& [kind, pageName, backName] : kinds) {
            clickShown(QStringLiteral("informationTile_") + QLatin1String(kind));
            QTRY_VERIFY2(shown(QLatin1String(pageName)), kind);
            waitForNavigator();
            QQuickItem* page = shown(QLatin1String(pageName));
            QQuickItem* back = nullptr;
            for (auto* item : allShown(QLatin1String(backName)))
                if (page->isAncestorOf(item))
                    back = item;
            QVERIFY2(back, kind);
            click(back);
            QTRY_VERIFY2(!shown(QLatin1String(pageName)), kind);
            waitForNavigator();
            QVERIFY(shown(QStringLiteral("settingsPage")));
        }
    }

    // The update check answers even where no feed is set.
    void updateTileChecksAtOnce() {
        openSettings();
        clickShown(QStringLiteral("checkForUpdatesTile"));
        QTRY_VERIFY(
            testing::toastTitles().contains(QStringLiteral("Suche nach Updates fehlgeschlagen")));
    }

    // Dark repaints the whole window in one go; "system" follows the platform's scheme.
    void themeButtons() {
        openSettings();
        QTRY_VERIFY(brightShare(window->grabWindow()) > 0.6);
        clickShown(QStringLiteral("themeModeDark"));
        QTRY_COMPARE(settings().themeMode, AppThemeMode::dark);
        QCOMPARE(shown(QStringLiteral("themeModeDark"))->property("selected").toBool(), true);
        QCOMPARE(shown(QStringLiteral("themeModeLight"))->property("selected").toBool(), false);
        // The first frame after the change is dark everywhere: header, page and tiles.
        const QImage dark = window->grabWindow();
        QVERIFY2(brightShare(dark) < 0.05, qPrintable(QString::number(brightShare(dark))));
        saveScreenshot(QStringLiteral("signed-in-dark"));

        const QPalette original = QGuiApplication::palette();
        QPalette night = original;
        night.setColor(QPalette::Window, QColor("#202020"));
        night.setColor(QPalette::WindowText, QColor("#f0f0f0"));
        QPalette day = original;
        day.setColor(QPalette::Window, QColor("#f0f0f0"));
        day.setColor(QPalette::WindowText, QColor("#101010"));
        QGuiApplication::setPalette(day);
        clickShown(QStringLiteral("themeModeSystem"));
        QTRY_COMPARE(settings().themeMode, AppThemeMode::system);
        QTRY_VERIFY(brightShare(window->grabWindow()) > 0.6);
        QGuiApplication::setPalette(night);
        QTRY_VERIFY(brightShare(window->grabWindow()) < 0.05);
        QGuiApplication::setPalette(day);
        QTRY_VERIFY(brightShare(window->grabWindow()) > 0.6);
        QGuiApplication::setPalette(original);

        clickShown(QStringLiteral("themeModeLight"));
        QTRY_COMPARE(settings().themeMode, AppThemeMode::light);
    }

    void viewPicker() {
        openSettings();
        clickShown(QStringLiteral("homePageTypeTile"));
        // The picker's items (a popup has no item of its own to name).
        QTRY_VERIFY(shown(QStringLiteral("homePageTypeChoice_Standard")));
        // The current view cannot be chosen again.
        QVERIFY(!shown(QStringLiteral("homePageTypeChoice_Standard"))->isEnabled());
        QCOMPARE(
            shown(QStringLiteral("homePageTypeChoice_Kompakt"))->property("subtitle").toString(),
            QStringLiteral("reduzierte Ansicht, platzsparend"));
        QCOMPARE(
            shown(QStringLiteral("homePageTypeChoice_Standard"))->property("subtitle").toString(),
            QStringLiteral("volle Oberfläche"));
        clickShown(QStringLiteral("homePageTypeChoice_Kompakt"));
        QTRY_VERIFY(!shown(QStringLiteral("homePageTypeChoice_Standard")));
        QTRY_COMPARE(settings().homePageType, HomePageType::small);
        QTRY_COMPARE(textOf(QStringLiteral("homePageTypeValue")), QStringLiteral("Kompakt"));
    }

    void windowSwitches() {
        openSettings();
        const bool floating = settings().floating;
        const bool translucent = settings().translucent;
        clickShown(QStringLiteral("floatingTile"));
        QTRY_COMPARE(settings().floating, !floating);
        clickShown(QStringLiteral("translucentTile"));
        QTRY_COMPARE(settings().translucent, !translucent);
        QTRY_COMPARE(shown(QStringLiteral("floatingTile"))->property("value").toBool(), !floating);
        QCOMPARE(shown(QStringLiteral("translucentTile"))->property("value").toBool(),
                 !translucent);
    }

    // The modal records Control Left then K; the global hotkey quiet while it is open, so the old
    // hotkey is recorded rather than dictating; after "Save" the new hotkey dictates and the old
    // one no longer does.
    void hotkeyModalRecordsANewHotkey() {
        openSettings();
        focusClientWindow();
        clickShown(QStringLiteral("hotkeyTile"));
        QTRY_VERIFY(shown(QStringLiteral("hotkeyListening")));
        QTRY_VERIFY(shown(QStringLiteral("hotkeyKeyListener"))->hasActiveFocus());
        QCOMPARE(textOf(QStringLiteral("hotkeyModalText")), QStringLiteral("Win (Rechts)"));
        saveScreenshot(QStringLiteral("hotkey-modal-listening-light"));

        input.key(XK_Super_R, true);
        QTest::qWait(500);
        input.key(XK_Super_R, false);
        QVERIFY(!core().dictationBloc->isRecording());
        QCOMPARE(textOf(QStringLiteral("hotkeyModalText")), QStringLiteral("Win (Rechts)"));

        // Clicking the card stops listening; a second click starts a new recording.
        clickShown(QStringLiteral("hotkeyInputCard"));
        QTRY_VERIFY(shown(QStringLiteral("hotkeyNotListening")));
        input.tap(XK_Control_L);
        QTest::qWait(200);
        QCOMPARE(textOf(QStringLiteral("hotkeyModalText")), QStringLiteral("Win (Rechts)"));
        clickShown(QStringLiteral("hotkeyInputCard"));
        QTRY_VERIFY(shown(QStringLiteral("hotkeyListening")));
        QTRY_VERIFY(shown(QStringLiteral("hotkeyKeyListener"))->hasActiveFocus());

        input.key(XK_Control_L, true);
        input.key(XK_k, true);
        QTRY_COMPARE(textOf(QStringLiteral("hotkeyModalText")), QStringLiteral("Ctrl (Links) + K"));
        input.key(XK_k, false);
        input.key(XK_Control_L, false);
        QVERIFY(!core().dictationBloc->isRecording());
        clickShown(QStringLiteral("hotkeySaveButton"));
        QTRY_VERIFY(!shown(QStringLiteral("changeHotkeysModal")));
        QTRY_COMPARE(textOf(QStringLiteral("hotkeyChipText")), QStringLiteral("Ctrl (Links) + K"));
        QCOMPARE(settings().hotkeys,
                 (std::vector<LogicalKey>{LogicalKey{ids::controlLeft}, LogicalKey{'k'}}));

        core().navigationBloc->changePage(NavigationPage::Home);
        QTRY_VERIFY(shown(QStringLiteral("homePage")));
        focusElsewhere();
        input.key(XK_Super_R, true);
        QTest::qWait(700);
        QVERIFY(!core().dictationBloc->isRecording());
        input.key(XK_Super_R, false);
        input.key(XK_Control_L, true);
        input.key(XK_k, true);
        QTRY_VERIFY(core().dictationBloc->isRecording());
        QTest::qWait(600);
        input.key(XK_k, false);
        input.key(XK_Control_L, false);
        waitUntilIdle();
        dismissTheOfferedText();
    }

    // "Reset to Default" returns to the right Windows key; closing without "Save" keeps the
    // stored hotkey.
    void hotkeyModalResetAndDismiss() {
        openSettings();
        focusClientWindow();
        clickShown(QStringLiteral("hotkeyTile"));
        QTRY_VERIFY(shown(QStringLiteral("hotkeyListening")));
        clickShown(QStringLiteral("hotkeyResetButton"));
        QTRY_VERIFY(shown(QStringLiteral("hotkeyNotListening")));
        QCOMPARE(textOf(QStringLiteral("hotkeyModalText")), QStringLiteral("Win (Rechts)"));
        clickShown(QStringLiteral("popupModalClose"));
        QTRY_VERIFY(!shown(QStringLiteral("changeHotkeysModal")));
        QTest::qWait(200);
        QCOMPARE(textOf(QStringLiteral("hotkeyChipText")), QStringLiteral("Ctrl (Links) + K"));
        QCOMPARE(settings().hotkeys,
                 (std::vector<LogicalKey>{LogicalKey{ids::controlLeft}, LogicalKey{'k'}}));
        focusElsewhere();
    }

    // The picker lists both microphones; choosing the second makes the next dictation record
    // from it: the level rises only when sound reaches the second.
    void microphonePickerChoosesTheRecordingSource() {
        openSettings();
        const QString first = qEnvironmentVariable("SENVO_VMIC_DESCRIPTION");
        const QString second = qEnvironmentVariable("SENVO_PIPE_DESCRIPTION");
        QTRY_COMPARE(textOf(QStringLiteral("inputDeviceValue")), first);
        clickShown(QStringLiteral("inputDeviceTile"));
        QTRY_VERIFY(shown(QStringLiteral("inputDeviceRefresh")));
        QStringList labels;
        QQuickItem* secondChoice = nullptr;
        QTRY_VERIFY(allShown(QStringLiteral("inputDeviceChoice")).size() >= 2);
        for (auto* choice : allShown(QStringLiteral("inputDeviceChoice"))) {
            const QString label = choice->property("title").toString();
            labels << label;
            if (label == first)
                QVERIFY2(!choice->isEnabled(), "the selected microphone can be chosen again");
            if (label == second)
                secondChoice = choice;
        }
        QVERIFY2(labels.contains(first) && secondChoice, qPrintable(labels.join(", ")));
        saveScreenshot(QStringLiteral("microphone-picker-light"));
        click(secondChoice);
        QTRY_VERIFY(!shown(QStringLiteral("inputDeviceRefresh")));
        QTRY_COMPARE(settings().inputDeviceId,
                     std::optional<QString>(qEnvironmentVariable("SENVO_PIPE_SOURCE")));
        QTRY_COMPARE(textOf(QStringLiteral("inputDeviceValue")), second);
        QVERIFY(shown(QStringLiteral("inputDeviceValue"))->width() <= 100);

        core().navigationBloc->changePage(NavigationPage::Home);
        QTRY_VERIFY(shown(QStringLiteral("homePage")));
        focusElsewhere();
        input.key(XK_Control_L, true);
        input.key(XK_k, true);
        QTRY_VERIFY(core().dictationBloc->isRecording());
        // Speech into the first microphone is not heard.
        testing::playIntoVirtualMicrophone(speech);
        const double quiet = loudestLevel();
        QVERIFY2(quiet < 0.2, qPrintable(QString::number(quiet)));
        // Noise into the second one is.
        QFile fifo(qEnvironmentVariable("SENVO_PIPE_FIFO"));
        QVERIFY(fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        std::vector<std::int16_t> noise(16000);
        for (std::size_t i = 0; i < noise.size(); ++i)
            noise[i] = std::int16_t(std::sin(double(i) * 0.3) * 20000);
        fifo.write(reinterpret_cast<const char*>(noise.data()),
                   qint64(noise.size() * sizeof(std::int16_t)));
        fifo.close();
        QTRY_VERIFY2_WITH_TIMEOUT(loudestLevel() > quiet + 0.3,
                                  qPrintable(QString::number(loudestLevel())), 5000);
        input.key(XK_k, false);
        input.key(XK_Control_L, false);
        waitUntilIdle();
        dismissTheOfferedText();
    }

    // "Zurücksetzen" returns to the system's default; a microphone unplugged while the picker is
    // open disappears on "Aktualisieren", and a new one appears.
    void microphonePickerResetAndRefresh() {
        openSettings();
        clickShown(QStringLiteral("inputDeviceTile"));
        QTRY_VERIFY(shown(QStringLiteral("inputDeviceRefresh")));
        clickShown(QStringLiteral("inputDeviceReset"));
        QTRY_VERIFY(!shown(QStringLiteral("inputDeviceRefresh")));
        QTRY_COMPARE(settings().inputDeviceId, std::nullopt);
        QTRY_COMPARE(textOf(QStringLiteral("inputDeviceValue")), QStringLiteral("Standard"));

        const auto choiceLabels = [this] {
            QStringList labels;
            for (auto* choice : allShown(QStringLiteral("inputDeviceChoice")))
                labels << choice->property("title").toString();
            return labels;
        };
        clickShown(QStringLiteral("inputDeviceTile"));
        QTRY_VERIFY(shown(QStringLiteral("inputDeviceRefresh")));
        QTRY_VERIFY(!choiceLabels().isEmpty());
        const QString module = plugMicrophone(QStringLiteral("spare_mic"), QStringLiteral("Spare"));
        clickShown(QStringLiteral("inputDeviceRefresh"));
        QTRY_VERIFY2_WITH_TIMEOUT(choiceLabels().contains(QStringLiteral("Spare")),
                                  qPrintable(choiceLabels().join(", ")), 5000);
        pactl({QStringLiteral("unload-module"), module});
        clickShown(QStringLiteral("inputDeviceRefresh"));
        QTRY_VERIFY2_WITH_TIMEOUT(!choiceLabels().contains(QStringLiteral("Spare")),
                                  qPrintable(choiceLabels().join(", ")), 5000);
        QVERIFY(shown(QStringLiteral("inputDeviceRefresh")));
        input.tap(XK_Escape);
        focusClientWindow();
        input.tap(XK_Escape);
        QTRY_VERIFY(!shown(QStringLiteral("inputDeviceRefresh")));
        QCOMPARE(settings().inputDeviceId, std::nullopt);
        focusElsewhere();
    }

    // A 300-character name with markup is shown as plain text, elided, in the tile and the
    // picker.
    void longMarkupMicrophoneName() {
        const QString name = QStringLiteral("<b>Bold</b><i>x</i>") + QString(281, QLatin1Char('M'));
        const QString module = plugMicrophone(QStringLiteral("odd_mic"), name);
        // The sound server announces a new source to the client's device list a moment later.
        const auto listed = [this] {
            runTask(core().dictationBloc->reloadInputDevices());
            for (const auto& device : core().dictationBloc->inputDevices.value())
                if (device.id == QLatin1String("odd_mic"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(), 5000);
        client->changeSettings({.inputDeviceId = larko::SelectedValue<std::optional<QString>>{
                                    QStringLiteral("odd_mic")}});
        openSettings();
        QTRY_COMPARE(textOf(QStringLiteral("inputDeviceValue")), name);
        QQuickItem* value = shown(QStringLiteral("inputDeviceValue"));
        QCOMPARE(value->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(value->property("truncated").toBool());
        QVERIFY(value->width() <= 100);
        // The title of the tile keeps its room.
        QVERIFY(shown(QStringLiteral("inputDeviceTile"))->width() <= window->width());

        clickShown(QStringLiteral("inputDeviceTile"));
        QTRY_VERIFY(shown(QStringLiteral("inputDeviceRefresh")));
        QQuickItem* odd = nullptr;
        QTRY_VERIFY(!allShown(QStringLiteral("inputDeviceChoice")).isEmpty());
        for (auto* choice : allShown(QStringLiteral("inputDeviceChoice")))
            if (choice->property("title").toString() == name)
                odd = choice;
        QVERIFY(odd);
        bool sawPlainElidedTitle = false;
        for (auto* label : odd->findChildren<QQuickItem*>())
            if (label->property("text").toString() == name)
                sawPlainElidedTitle = label->property("textFormat").toInt() == int(Qt::PlainText) &&
                                      label->property("truncated").toBool() &&
                                      label->width() < odd->width();
        QVERIFY(sawPlainElidedTitle);
        saveScreenshot(QStringLiteral("microphone-long-name-light"));
        focusClientWindow();
        input.tap(XK_Escape);
        QTRY_VERIFY(!shown(QStringLiteral("inputDeviceRefresh")));
        focusElsewhere();
        pactl({QStringLiteral("unload-module"), module});
        client->changeSettings({.inputDeviceId = larko::SelectedValue<std::optional<QString>>{
                                    qEnvironmentVariable("SENVO_PIPE_SOURCE")}});
    }

    // The consent switch shows what the backend stored; a refused change shows the error toast
    // and the switch keeps the last known value.
    void trainingConsent() {
        openSettings();
        QTRY_VERIFY(core().userBloc->hasUserSettings());
        QQuickItem* consent = shown(QStringLiteral("trainingConsentSwitch"));
        QVERIFY(consent);
        const bool before = core().userBloc->currentUserSettings().useRecordingsForTraining;
        QCOMPARE(consent->property("value").toBool(), before);

        client->server().clearRequests();
        clickShown(QStringLiteral("trainingConsentSwitch"));
        QTRY_COMPARE(consent->property("value").toBool(), !before);
        QCOMPARE(core().userBloc->currentUserSettings().useRecordingsForTraining, !before);
        const auto sent = client->server().requestsTo(consentPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QVERIFY2(sent.first().body.contains(QByteArray("\"use_recordings_for_training\":") +
                                            (before ? "false" : "true")),
                 sent.first().body.constData());
        QTRY_VERIFY(testing::toastTitles().contains(
            QStringLiteral("Einstellungen erfolgreich aktualisiert")));

        larko::ToastCenter::shared().dismissAll();
        client->server().script(
            {.path = consentPath, .status = 500, .reason = "Internal Server Error"});
        clickShown(QStringLiteral("trainingConsentSwitch"));
        QTRY_VERIFY(testing::toastTitles().contains(
            QStringLiteral("Fehler beim Aktualisieren der Einstellungen")));
        QVERIFY2(testing::toastSubtitles().join(' ').contains(QStringLiteral("500")),
                 qPrintable(testing::toastSubtitles().join(" | ")));
        QTest::qWait(300);
        QCOMPARE(consent->property("value").toBool(), !before);
        QCOMPARE(core().userBloc->currentUserSettings().useRecordingsForTraining, !before);
    }

    // Every change made above is in the preference store in the settings' JSON form, and the
    // restarted client shows it. A text from a newer client with more keys loads and is written
    // back with only the known ones; a broken text keeps the defaults and the page still works.
    void settingsSurviveARestart() {
        const QString expected =
            QStringLiteral("{\"theme_mode\":\"light\",\"locale\":\"system\",\"home_page_type\":"
                           "\"small\",\"floating\":true,"
                           "\"translucent\":false,\"hotkeys\":[%1,107],\"input_device_id\":\"%2\","
                           "\"accepted_app_terms\":%3,\"sound_cues\":false,"
                           "\"paste_only_into_start_window\":true,"
                           "\"outbox_max_dictations\":%4,\"outbox_max_bytes\":%5,"
                           "\"paste_rules\":[]}")
                .arg(ids::controlLeft)
                .arg(qEnvironmentVariable("SENVO_PIPE_SOURCE"))
                .arg(settings().acceptedAppTerms ? "true" : "false")
                .arg(AppSettings::defaults().outboxMaxDictations)
                .arg(AppSettings::defaults().outboxMaxBytes);
        QTRY_COMPARE(storedSettingsText(), expected);

        // A newer client's text: the same values with keys this one does not know.
        QString newer = expected;
        newer.chop(1);
        newer += QStringLiteral(",\"future_option\":{\"x\":[1,2]},\"another\":\"y\"}");
        stopClient();
        QSettings().setValue(settingsKey, newer);
        QSettings().sync();
        startClient();
        QTRY_COMPARE(settings().homePageType, HomePageType::small);
        openSettings();
        QTRY_COMPARE(textOf(QStringLiteral("homePageTypeValue")), QStringLiteral("Kompakt"));
        QTRY_COMPARE(textOf(QStringLiteral("hotkeyChipText")), QStringLiteral("Ctrl (Links) + K"));
        QTRY_COMPARE(textOf(QStringLiteral("inputDeviceValue")),
                     qEnvironmentVariable("SENVO_PIPE_DESCRIPTION"));
        QVERIFY(shown(QStringLiteral("floatingTile"))->property("value").toBool());
        QVERIFY(!shown(QStringLiteral("translucentTile"))->property("value").toBool());
        QVERIFY(shown(QStringLiteral("themeModeLight"))->property("selected").toBool());
        clickShown(QStringLiteral("floatingTile"));
        QTRY_COMPARE(storedSettingsText(),
                     QString(expected).replace(QStringLiteral("\"floating\":true"),
                                               QStringLiteral("\"floating\":false")));

        stopClient();
        QSettings().setValue(settingsKey, QStringLiteral("{\"theme_mode\": \"dark\", \"hotk"));
        QSettings().sync();
        startClient();
        QCOMPARE(settings(), AppSettings::defaults());
        openSettings();
        QTRY_COMPARE(textOf(QStringLiteral("hotkeyChipText")), QStringLiteral("Win (Rechts)"));
        QCOMPARE(textOf(QStringLiteral("homePageTypeValue")), QStringLiteral("Standard"));
        QCOMPARE(textOf(QStringLiteral("inputDeviceValue")), QStringLiteral("Standard"));
        clickShown(QStringLiteral("themeModeDark"));
        QTRY_COMPARE(settings().themeMode, AppThemeMode::dark);
        QTRY_VERIFY(storedSettingsText().startsWith(QStringLiteral("{\"theme_mode\":\"dark\",")));
        saveScreenshot(QStringLiteral("signed-in-dark-defaults"));

        focusClientWindow();
        clickShown(QStringLiteral("hotkeyTile"));
        QTRY_VERIFY(shown(QStringLiteral("hotkeyListening")));
        saveScreenshot(QStringLiteral("hotkey-modal-listening-dark"));
        input.tap(XK_Escape);
        QTRY_VERIFY(!shown(QStringLiteral("changeHotkeysModal")));
        focusElsewhere();
    }

    // A rule added on the page by pointer and keys is stored with the settings and applies
    // after a restart: a window class that pastes with Ctrl+V gets the typing profile, so a
    // window that never fetches the clipboard still receives the text.
    void pasteRuleAddedOnThePageAppliesAfterARestart() {
        testing::PasteTargetProcess remote{input.get()};
        remote.start({"--never-fetch", "-name", "befundclient"});
        QTRY_VERIFY(remote.isFocused());
        dictateInto(remote);
        dismissTheOfferedText();
        QCOMPARE(remote.text(), QString());

        openSettings();
        focusClientWindow();
        clickShown(QStringLiteral("pasteRulesTile"));
        QTRY_VERIFY(shown(QStringLiteral("pasteRulesNone")));
        QTest::qWait(400); // the modal slides in
        clickShown(QStringLiteral("pasteRuleAdd"));
        QTRY_COMPARE(refusal(), QString::fromUtf8(PasteRulesSetting::nameMissing));

        // Return adds with the profile chosen (typing unless changed); the same name in other
        // letters is refused.
        click(ruleField());
        input.type(QStringLiteral("xterm"));
        QTRY_COMPARE(refusal(), QString());
        input.tap(XK_Return);
        QTRY_COMPARE(ruleRows(), QStringList{"xterm=typing"});
        QCOMPARE(ruleField()->property("text").toString(), QString());
        input.type(QStringLiteral("XTerm"));
        clickShown(QStringLiteral("pasteRuleAdd"));
        QTRY_COMPARE(refusal(), QString::fromUtf8(PasteRulesSetting::alreadyRuled));
        QCOMPARE(ruleRows(), QStringList{"xterm=typing"});
        saveScreenshot(QStringLiteral("paste-rules-refused"));

        // A built-in terminal back to standard, in its row.
        click(testing::shownItems(ruleRow(QStringLiteral("xterm")),
                                  QStringLiteral("pasteProfile_standard"))
                  .value(0));
        QTRY_COMPARE(ruleRows(), QStringList{"xterm=standard"});

        // The next rule by keys alone: standard chosen by pointer, then Tab through the profiles
        // to "Tippen", Space, and Tab on to "Hinzufügen".
        click(allShown(QStringLiteral("pasteProfile_standard")).last());
        click(ruleField());
        input.key(XK_Control_L, true);
        input.tap(XK_a);
        input.key(XK_Control_L, false);
        input.tap(XK_BackSpace);
        input.type(QStringLiteral("befundclient"));
        for (int i = 0; i < 3; ++i)
            input.tap(XK_Tab);
        QTRY_VERIFY(allShown(QStringLiteral("pasteProfile_typing")).last()->hasActiveFocus());
        input.tap(XK_space);
        input.tap(XK_Tab);
        QTRY_VERIFY(shown(QStringLiteral("pasteRuleAdd"))->hasActiveFocus());
        input.tap(XK_space);
        QTRY_COMPARE(ruleRows(), (QStringList{"xterm=standard", "befundclient=typing"}));

        // A third one, removed again without a question.
        click(ruleField());
        input.type(QStringLiteral("wegdamit"));
        input.tap(XK_Return);
        QTRY_COMPARE(ruleRows().size(), 3);
        click(testing::shownItems(ruleRow(QStringLiteral("wegdamit")),
                                  QStringLiteral("pasteRuleRemove"))
                  .value(0));
        QTRY_COMPARE(ruleRows(), (QStringList{"xterm=standard", "befundclient=typing"}));
        QTRY_VERIFY2(storedSettingsText().endsWith(
                         R"("paste_rules":[{"application":"xterm","profile":"standard"},)"
                         R"({"application":"befundclient","profile":"typing"}]})"),
                     qPrintable(storedSettingsText()));
        QCOMPARE(shown(QStringLiteral("pasteRulesTile"))->property("subtitle").toString(),
                 QStringLiteral("2 eigene Regeln"));
        for (const auto theme : {AppThemeMode::dark, AppThemeMode::light}) {
            client->setTheme(theme);
            const QString suffix = theme == AppThemeMode::dark ? "dark" : "light";
            reveal(shown(QStringLiteral("pasteRuleApplicationField")));
            saveScreenshot(QStringLiteral("paste-rules-") + suffix);
            reveal(shown(QStringLiteral("pasteRulesBuiltIn_typing")));
            saveScreenshot(QStringLiteral("paste-rules-built-in-") + suffix);
        }
        input.tap(XK_Escape);
        QTRY_VERIFY(!shown(QStringLiteral("pasteRulesModal")));

        stopClient();
        startClient();
        QCOMPARE(settings().pasteRules,
                 (std::vector<PasteRule>{{"xterm", PasteProfile::standard},
                                         {"befundclient", PasteProfile::typing}}));
        openSettings();
        QTRY_COMPARE(shown(QStringLiteral("pasteRulesTile"))->property("subtitle").toString(),
                     QStringLiteral("2 eigene Regeln"));
        dictateInto(remote);
        QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression(QStringLiteral("^Aufnahme von \\d+\\.\\d\\d "
                                                                   "Sekunden$"))
                                     .match(remote.text())
                                     .hasMatch(),
                                 15000);
        QVERIFY(!testing::toastTitles().contains(QString::fromUtf8(TextDelivery::notTakenTitle)));
    }
};

int main(int argc, char** argv) {
    // The client's organisation and name: the preference store's file is theirs.
    prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();
    SettingsScreenTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings_screen.moc"
