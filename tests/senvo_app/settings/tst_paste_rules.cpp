// The user's own paste rules: asked before the built-in ones, and kept by the settings screen's
// setting (refusals, changes, the model's rows, the stored text).
#include "blocs/paste_profiles.h"
#include "settings/paste_rules_setting.h"

#include "fakes/memory_key_value_store.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"

#include <QSignalSpy>
#include <QTest>

using namespace senvo;

class PasteRulesTest : public QObject {
    Q_OBJECT

    static QStringList rowsOf(const PasteRulesModel& model) {
        QStringList rows;
        for (int row = 0; row < model.count(); ++row) {
            const QVariantMap values = model.get(row);
            rows << values.value("application").toString() + "=" +
                        values.value("profile").toString();
        }
        return rows;
    }

private slots:
    // Own rules are asked first, so one can turn a terminal back to standard; names match in
    // any case and by any of a window's names.
    void ownRulesComeFirst_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<PasteProfile>("withoutOwn");
        QTest::addColumn<PasteProfile>("withOwn");
        QTest::newRow("terminal back to standard")
            << QStringList{"xterm", "XTerm"} << PasteProfile::terminal << PasteProfile::standard;
        QTest::newRow("unknown application typed")
            << QStringList{"hisclient", "HisClient"} << PasteProfile::standard
            << PasteProfile::typing;
        QTest::newRow("own rule by the other name, any case")
            << QStringList{"citrix-his", "MSTSC.EXE"} << PasteProfile::typing
            << PasteProfile::terminal;
        QTest::newRow("built-in rule still applies")
            << QStringList{"remmina", "Remmina"} << PasteProfile::typing << PasteProfile::typing;
    }
    void ownRulesComeFirst() {
        QFETCH(QStringList, names);
        QFETCH(PasteProfile, withoutOwn);
        QFETCH(PasteProfile, withOwn);
        const std::vector<PasteRule> own{{"XTERM", PasteProfile::standard},
                                         {"HisClient", PasteProfile::typing},
                                         {"mstsc.exe", PasteProfile::terminal}};
        QCOMPARE(profileFor(names, pasteRulesInForce({})), withoutOwn);
        QCOMPARE(profileFor(names, pasteRulesInForce(own)), withOwn);
    }

    // Adding refuses an empty name and a second rule for the same application (any case, the
    // name trimmed); a built-in application may get a rule of its own. Changes and removals
    // reach the model as row changes and the store as the settings' text.
    void settingAddsChangesAndRemoves() {
        MemoryKeyValueStore store;
        AppSettingsBloc settings(store);
        PasteRulesSetting setting(settings);
        PasteRulesModel& model = *setting.ownRules();
        QCOMPARE(model.count(), 0);

        QCOMPARE(setting.add(QStringLiteral("  "), QStringLiteral("typing")),
                 QString::fromUtf8(PasteRulesSetting::nameMissing));
        QCOMPARE(setting.add(QStringLiteral(" xterm "), QStringLiteral("standard")), QString());
        QCOMPARE(setting.add(QStringLiteral("HisClient"), QStringLiteral("typing")), QString());
        QCOMPARE(setting.add(QStringLiteral("XTerm"), QStringLiteral("terminal")),
                 QString::fromUtf8(PasteRulesSetting::alreadyRuled));
        QCOMPARE(rowsOf(model), (QStringList{"xterm=standard", "HisClient=typing"}));
        QTRY_VERIFY(store.values.value(AppSettingsBloc::storeKey)
                        .endsWith(R"("paste_rules":[{"application":"xterm","profile":"standard"},)"
                                  R"({"application":"HisClient","profile":"typing"}]})"));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        setting.changeProfile(QStringLiteral("hisclient"), QStringLiteral("terminal"));
        QCOMPARE(rowsOf(model), (QStringList{"xterm=standard", "HisClient=terminal"}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(removed.size(), 0);
        // A profile the view cannot offer changes nothing.
        setting.changeProfile(QStringLiteral("xterm"), QStringLiteral("slow"));
        QCOMPARE(setting.add(QStringLiteral("other"), QStringLiteral("slow")), QString());
        QCOMPARE(rowsOf(model), (QStringList{"xterm=standard", "HisClient=terminal"}));

        setting.remove(QStringLiteral("XTERM"));
        QCOMPARE(rowsOf(model), QStringList{"HisClient=terminal"});
        QCOMPARE(removed.size(), 1);
        QCOMPARE(setting.add(QStringLiteral("xterm"), QStringLiteral("typing")), QString());
        QTRY_COMPARE(
            AppSettings::fromJsonText(store.values.value(AppSettingsBloc::storeKey)).pasteRules,
            (std::vector<PasteRule>{{"HisClient", PasteProfile::terminal},
                                    {"xterm", PasteProfile::typing}}));

        // The built-in ones as the view lists them.
        const QStringList terminals = setting.builtInApplications(QStringLiteral("terminal"));
        const QStringList typed = setting.builtInApplications(QStringLiteral("typing"));
        QCOMPARE(std::size_t(terminals.size() + typed.size()), builtInPasteRules().size());
        QVERIFY(terminals.contains(QStringLiteral("xterm")));
        QVERIFY(typed.contains(QStringLiteral("mstsc.exe")));
        QVERIFY(setting.builtInApplications(QStringLiteral("standard")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(PasteRulesTest)
#include "tst_paste_rules.moc"
