#pragma once

// The static QML modules of the client's views. Include in exactly one source file of an
// executable that links senvo_qml_plugins.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Larko_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Larko_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Senvo_DataPlugin)
Q_IMPORT_QML_PLUGIN(Senvo_AppPlugin)
