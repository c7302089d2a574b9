// The settings page of the signed-out client, built on the app-wide root alone: only the
// sections "App", "Weiteres" and "Updates", a working theme switch, start at login against the
// private autostart folder, and a back action and logo given by its user. Screenshots in both
// themes go to artifacts/.
#include "app_loader.h"
#include "core/app_core.h"
#include "qml_plugins.h"
#include "startup.h"

#include "support/screens.h"
#include "support/toasts.h"
#include "support/wait_for.h"

#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"
#include "senvo_native_tools/native/platform_native_tools.h"

#include "larko_components/toast/toast_center.h"
#include "larko_utils/log/log.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace senvo;
using senvo::testing::runTask;

namespace {

void collectShown(QQuickItem* root, const QString& name, QList<QQuickItem*>& found) {
    if (!root || !root->isVisible())
        return;
    if (root->objectName() == name)
        found << root;
    for (auto* child : root->childItems())
        collectShown(child, name, found);
}

// The page as the signed-out app shows it: a back action of its own, over the login app.
const QByteArray signedOutPage = R"(
import QtQuick
import Senvo.App

SettingsPage {
    property int backs: 0
    backAction: () => ++backs
}
)";

} // namespace

class SettingsSignedOutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
    std::unique_ptr<PlatformNativeTools> native;
    std::unique_ptr<DesktopWindowUtils> windowUtils;
    std::optional<RunningClient> client;
    QQuickItem* page = nullptr;

    QList<QQuickItem*> allShown(const QString& name) {
        QList<QQuickItem*> found;
        collectShown(window->contentItem(), name, found);
        return found;
    }
    QQuickItem* shown(const QString& name) { return allShown(name).value(0); }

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

    void clickItem(QQuickItem* item) {
        QVERIFY(item);
        (void)window->grabWindow(); // polished: the item is where it is shown
        testing::clickCentre(*item);
    }

    void saveScreenshot(const QString& name) {
        QTest::qWait(300);
        QVERIFY(testing::saveScreenshot(*window, QStringLiteral(SENVO_ARTIFACTS_DIR),
                                        QStringLiteral("settings-%1.png").arg(name)));
    }

    AppSettingsBloc& settings() { return *client->appCore->appSettingsBloc; }

private slots:
    void initTestCase() {
        engine = std::make_unique<QQmlApplicationEngine>();
        window = loadClientWindow(*engine);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        native = std::make_unique<PlatformNativeTools>();
        windowUtils = PlatformNativeTools::createDesktopWindowUtils(window);
        client.emplace(runTask(startClient(*window, desktopPlatform(*windowUtils, *native))));
        QTRY_VERIFY_WITH_TIMEOUT(client->loader->choice() == AppLoader::Choice::Login, 10000);
        window->resize(450, 600);

        QQmlComponent component(engine.get());
        component.setData(signedOutPage, QUrl(QStringLiteral("qrc:/test/SignedOutSettings.qml")));
        QVariantMap properties{{"appCore", QVariant::fromValue(client->appCore.get())}};
        QObject* created = component.createWithInitialProperties(properties);
        QVERIFY2(created, qPrintable(component.errorString()));
        page = qobject_cast<QQuickItem*>(created);
        page->setParentItem(window->contentItem());
        page->setZ(1000);
        page->setSize(window->contentItem()->size());
    }

    void cleanupTestCase() {
        delete page;
        engine->clearComponentCache();
        for (auto* root : engine->rootObjects())
            delete root;
        client.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine.reset();
        windowUtils.reset();
        native.reset();
    }

    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
    }

    void onlyTheAppWideSections() {
        QTRY_COMPARE(sectionTitles(), (QStringList{"App", "Weiteres", "Updates"}));
        QVERIFY(!shown(QStringLiteral("accountTile")));
        QVERIFY(!shown(QStringLiteral("trainingConsentTile")));
        QVERIFY(!shown(QStringLiteral("hotkeyTile")));
        QVERIFY(!shown(QStringLiteral("inputDeviceTile")));
        QVERIFY(shown(QStringLiteral("checkForUpdatesTile")));
        QCOMPARE(shown(QStringLiteral("pageHeaderTitle"))->property("text").toString(),
                 QStringLiteral("Einstellungen"));
    }

    void settingsChangeWithTheAppCoreAlone() {
        clickItem(shown(QStringLiteral("themeModeLight")));
        QTRY_COMPARE(settings().currentAppSettings().themeMode, AppThemeMode::light);
        saveScreenshot(QStringLiteral("signed-out-light"));
        clickItem(shown(QStringLiteral("themeModeDark")));
        QTRY_COMPARE(settings().currentAppSettings().themeMode, AppThemeMode::dark);
        saveScreenshot(QStringLiteral("signed-out-dark"));
        const bool floating = settings().currentAppSettings().floating;
        clickItem(shown(QStringLiteral("floatingTile")));
        QTRY_COMPARE(settings().currentAppSettings().floating, !floating);
    }

    // "Mit dem System starten" writes and removes the autostart entry of this program in the
    // private config folder; the platform's record is what the tile shows each time it is
    // shown, and a folder that cannot be written gives an error toast, not a crash.
    void startAtLoginFollowsTheAutostartEntry() {
        const QString folder =
            qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart");
        const QString entry = folder + QStringLiteral("/senvo.desktop");
        QQuickItem* tile = shown(QStringLiteral("startAtLoginTile"));
        QVERIFY(tile);
        QCOMPARE(tile->property("value").toBool(), false);

        clickItem(tile);
        QTRY_VERIFY(QFile::exists(entry));
        QTRY_COMPARE(tile->property("value").toBool(), true);
        QFile written(entry);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        written.close();
        QVERIFY2(text.contains(QStringLiteral("\nExec=\"") +
                               QCoreApplication::applicationFilePath() + QStringLiteral("\"\n")),
                 qPrintable(text));

        clickItem(tile);
        QTRY_VERIFY(!QFile::exists(entry));
        QTRY_COMPARE(tile->property("value").toBool(), false);

        // Switched on elsewhere, then off by the user in the entry itself: the tile reads the
        // entry again whenever it is shown.
        clickItem(tile);
        QTRY_VERIFY(QFile::exists(entry));
        page->setVisible(false);
        QVERIFY(written.open(QIODevice::Append));
        written.write("Hidden=true\n");
        written.close();
        page->setVisible(true);
        QTRY_COMPARE(tile->property("value").toBool(), false);
        QVERIFY(QFile::remove(entry));

        // A file where the folder should be.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        clickItem(tile);
        QTRY_VERIFY(testing::toastTitles().contains(
            QStringLiteral("Autostart konnte nicht geändert werden")));
        QVERIFY2(testing::toastSubtitles().join(" ").contains(folder),
                 qPrintable(testing::toastSubtitles().join(" | ")));
        QCOMPARE(tile->property("value").toBool(), false);
        QVERIFY(QFile::remove(folder));
        larko::ToastCenter::shared().dismissAll();
    }

    // The back button and the logo both lead where the given back action does.
    void backAndLogoUseTheGivenAction() {
        QQuickItem* back = nullptr;
        for (auto* item : allShown(QStringLiteral("pageHeaderBack")))
            if (page->isAncestorOf(item))
                back = item;
        clickItem(back);
        QTRY_COMPARE(page->property("backs").toInt(), 1);
        QQuickItem* logo = nullptr;
        for (auto* item : allShown(QStringLiteral("logoButton")))
            if (page->isAncestorOf(item))
                logo = item;
        clickItem(logo);
        QTRY_COMPARE(page->property("backs").toInt(), 2);
    }
};

int main(int argc, char** argv) {
    // The client's organisation and name: the preference store's file is theirs.
    prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();
    SettingsSignedOutTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings_signed_out.moc"
