/*
 * Runs the Qt Quick tests with both QML plugins linked in and the import directory added to the
 * engine before tests load.
 */
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Larko_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Larko_UtilsPlugin)

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(SENVO_QML_IMPORT_DIR));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(larko_components, Setup)
#include "main.moc"
