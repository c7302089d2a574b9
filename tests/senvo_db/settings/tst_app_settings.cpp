/*
 * Checks how the settings record is turned into JSON text and back, and how strict loading is. Two
 * keys are required, the others fall back to defaults, and a value of the wrong kind fails the
 * whole load with an error naming the problem. Paste rules are the exception: a bad one is skipped
 * and logged while the rest loads. The remaining tests cover changing a copy of the record,
 * choosing a locale, and reading the fields as properties the way a view does.
 */
#include "db/app_settings/app_settings.h"

#include "larko_utils/log/log.h"

#include <QTest>

using namespace senvo;

namespace {
// Compared as exact text, so the order of the keys and the lack of spaces count as well. The byte
// limit, 2147483648, is one more than a signed 32-bit number can hold, so it needs a wider type.
const QString defaultText =
    QStringLiteral("{\"theme_mode\":\"system\",\"locale\":\"system\","
                   "\"home_page_type\":\"expanded\",\"floating\":false,"
                   "\"translucent\":true,\"hotkeys\":[8589934855],\"input_"
                   "device_id\":null,\"accepted_app_terms\":false,"
                   "\"sound_cues\":false,\"paste_only_into_start_window\":true,"
                   "\"outbox_max_dictations\":200,\"outbox_max_bytes\":2147483648,"
                   "\"paste_rules\":[]}");
}

class AppSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void defaultRecordAndItsText() {
        QCOMPARE(AppSettings::defaults().toJsonText(), defaultText);
        QCOMPARE(AppSettings::fromJsonText(defaultText), AppSettings::defaults());
        // No stored data at all is not an error and gives the same record as the default text.
        QCOMPARE(AppSettings::fromData(nullptr), AppSettings::defaults());
    }

    // Each row: a stored text and what it loads as (its JSON text), or the error it raises.
    void fromData_data() {
        QTest::addColumn<QString>("stored");
        // Filled only in rows that load; rows that fail leave it empty and give a part of the
        // message in "error" instead.
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("error");
        // The two required keys without braces, so that each row can append its own keys after a
        // comma.
        const QString base = R"("theme_mode":"dark","locale":"de")";
        QTest::newRow("only required keys")
            << "{" + base + "}"
            << R"({"theme_mode":"dark","locale":"de","home_page_type":"expanded","floating":false,"translucent":true,"hotkeys":[8589934855],"input_device_id":null,"accepted_app_terms":false,"sound_cues":false,"paste_only_into_start_window":true,"outbox_max_dictations":200,"outbox_max_bytes":2147483648,"paste_rules":[]})"
            << "";
        // For an optional key null means the same as leaving it out. For a required key it does
        // not help: the "null locale" row reports the key as missing.
        QTest::newRow("nulls take defaults")
            << "{" + base +
                   R"(,"home_page_type":null,"floating":null,"hotkeys":null,"input_device_id":null})"
            << R"({"theme_mode":"dark","locale":"de","home_page_type":"expanded","floating":false,"translucent":true,"hotkeys":[8589934855],"input_device_id":null,"accepted_app_terms":false,"sound_cues":false,"paste_only_into_start_window":true,"outbox_max_dictations":200,"outbox_max_bytes":2147483648,"paste_rules":[]})"
            << "";
        // Each value given differs from its default, so a key that was ignored would show in the
        // result. The second hotkey, 4294967309, is 2^32 + 13 and would be cut to 13 in 32 bits.
        // The unknown key "later" is dropped when the record is written.
        QTest::newRow("every key, extra ignored")
            << "{" + base +
                   R"(,"home_page_type":"small","floating":true,"translucent":false,"hotkeys":[97,4294967309],"input_device_id":"mic-1","accepted_app_terms":true,"sound_cues":true,"paste_only_into_start_window":false,"outbox_max_dictations":5,"outbox_max_bytes":1000,"later":1})"
            << R"({"theme_mode":"dark","locale":"de","home_page_type":"small","floating":true,"translucent":false,"hotkeys":[97,4294967309],"input_device_id":"mic-1","accepted_app_terms":true,"sound_cues":true,"paste_only_into_start_window":false,"outbox_max_dictations":5,"outbox_max_bytes":1000,"paste_rules":[]})"
            << "";
        // An empty list is a choice, no hotkeys, and must not turn into the default key as null
        // does.
        QTest::newRow("empty hotkeys stay empty")
            << "{" + base + R"(,"hotkeys":[]})"
            << R"({"theme_mode":"dark","locale":"de","home_page_type":"expanded","floating":false,"translucent":true,"hotkeys":[],"input_device_id":null,"accepted_app_terms":false,"sound_cues":false,"paste_only_into_start_window":true,"outbox_max_dictations":200,"outbox_max_bytes":2147483648,"paste_rules":[]})"
            << "";
        QTest::newRow("missing theme_mode") << R"({"locale":"de"})"
                                            << ""
                                            << "\"theme_mode\" is missing";
        QTest::newRow("null locale") << R"({"theme_mode":"dark","locale":null})"
                                     << ""
                                     << "\"locale\" is missing";
        QTest::newRow("unknown theme") << R"({"theme_mode":"blue","locale":"de"})"
                                       << ""
                                       << "names no known value";
        // Values are not converted: the text "true" here, and the numbers 1 and 0 in the next two
        // rows, are refused as booleans.
        QTest::newRow("string boolean") << "{" + base + R"(,"floating":"true"})"
                                        << ""
                                        << "\"floating\" must be true or false";
        QTest::newRow("number boolean") << "{" + base + R"(,"accepted_app_terms":1})"
                                        << ""
                                        << "must be true or false";
        QTest::newRow("number sound cues") << "{" + base + R"(,"sound_cues":0})"
                                           << ""
                                           << "\"sound_cues\" must be true or false";
        // Zero is a whole number but still refused, since an outbox with that limit could hold
        // nothing.
        QTest::newRow("no room in the outbox") << "{" + base + R"(,"outbox_max_dictations":0})"
                                               << ""
                                               << "\"outbox_max_dictations\" must be a whole";
        QTest::newRow("outbox size as text") << "{" + base + R"(,"outbox_max_bytes":"2 GB"})"
                                             << ""
                                             << "\"outbox_max_bytes\" must be a whole";
        // 97.0 equals 97, but it is written as a fraction, and only integers are accepted as key
        // ids.
        QTest::newRow("float key id") << "{" + base + R"(,"hotkeys":[97.0]})"
                                      << ""
                                      << "array of integers";
        QTest::newRow("boolean key id") << "{" + base + R"(,"hotkeys":[true]})"
                                        << ""
                                        << "array of integers";
        // This is 2^64 - 1. It is a valid integer in JSON but above 2^63 - 1, the largest a signed
        // 64-bit id can hold, so it gets an error of its own instead of wrapping to -1.
        QTest::newRow("key id too large") << "{" + base + R"(,"hotkeys":[18446744073709551615]})"
                                          << ""
                                          << "out of range";
        QTest::newRow("hotkeys object") << "{" + base + R"(,"hotkeys":{}})"
                                        << ""
                                        << "array of integers";
        QTest::newRow("device number") << "{" + base + R"(,"input_device_id":7})"
                                       << ""
                                       << "\"input_device_id\" must be a text";
        // Enum values are stored by name, so a position such as 1 is refused even if it would fit.
        QTest::newRow("enum as number") << R"({"theme_mode":1,"locale":"de"})"
                                        << ""
                                        << "must be a text";
        QTest::newRow("not an object") << "[1,2]"
                                       << ""
                                       << "not a JSON object";
        QTest::newRow("not JSON") << "{theme_mode"
                                  << ""
                                  << "not JSON";
        // The number overflows a double, so parsing itself fails. That is why the error is not
        // about the locale, which this text lacks too.
        QTest::newRow("number too large for any type") << "{\"theme_mode\":1e99999}"
                                                       << ""
                                                       << "not JSON";
    }
    void fromData() {
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        QFETCH(QString, error);
        try {
            const AppSettings s = AppSettings::fromJsonText(stored);
            // A row that expects an error fails here if the text loads after all. In the other
            // direction, the catch below fails a row that expects no error.
            QVERIFY2(error.isEmpty(), "expected a failure");
            QCOMPARE(s.toJsonText(), loaded);
        } catch (const AppSettingsFormatError& e) {
            // Only a part of the message has to match, so the wording around it may change.
            // Another type of exception is not caught here and fails the test.
            QVERIFY2(!error.isEmpty() && QString::fromUtf8(e.what()).contains(error), e.what());
        }
    }

    // The user's paste rules: what cannot be read is skipped and logged, the rest of the record
    // loads as stored, and a text from before the rules (or from a client that knows fewer
    // profiles) reads without them.
    void pasteRules_data() {
        // A fragment placed behind the last key of a valid record, so it starts with a comma, or
        // is empty for a text that has no rules.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("rules");
        // Counts log lines, one for each rule that was skipped.
        QTest::addColumn<int>("skipped");
        QTest::newRow("text from before the rules") << ""
                                                    << "[]" << 0;
        QTest::newRow("null") << R"(,"paste_rules":null)"
                              << "[]" << 0;
        // The name loses its surrounding spaces, and the unknown key "delay_ms" is dropped without
        // the rule counting as skipped.
        QTest::newRow("valid, in their order")
            << R"(,"paste_rules":[{"application":"xterm","profile":"standard"},)"
               R"({"application":" mstsc.exe ","profile":"typing","delay_ms":40}])"
            << R"([{"application":"xterm","profile":"standard"},)"
               R"({"application":"mstsc.exe","profile":"typing"}])"
            << 0;
        // A profile this client does not know costs only its own rule; it is not replaced by
        // another profile.
        QTest::newRow("unknown profile")
            << R"(,"paste_rules":[{"application":"a","profile":"slow_typing"},)"
               R"({"application":"b","profile":"terminal"}])"
            << R"([{"application":"b","profile":"terminal"}])" << 1;
        // If the value is not a list, it is skipped as a whole and logged once, even though the
        // object looks like a rule.
        QTest::newRow("not a list") << R"(,"paste_rules":{"application":"a","profile":"typing"})"
                                    << "[]" << 1;
        // Six are skipped: no name, a blank name, a number as name, no profile, a bare text and
        // null. The valid rule behind them still loads, so reading goes on after a bad one.
        QTest::newRow("missing, empty or wrong name")
            << R"(,"paste_rules":[{"profile":"typing"},{"application":"  ","profile":"typing"},)"
               R"({"application":7,"profile":"typing"},{"application":"a"},"a",null,)"
               R"({"application":"c","profile":"typing"}])"
            << R"([{"application":"c","profile":"typing"}])" << 6;
        // The first rule for an application wins and keeps its spelling; names are compared
        // without regard to case.
        QTest::newRow("same application again, any case")
            << R"(,"paste_rules":[{"application":"Remmina","profile":"typing"},)"
               R"({"application":"remmina","profile":"standard"}])"
            << R"([{"application":"Remmina","profile":"typing"}])" << 1;
    }
    void pasteRules() {
        QFETCH(QString, stored);
        QFETCH(QString, rules);
        QFETCH(int, skipped);
        // The history is shared by the whole process, so lines from the previous row would
        // otherwise be counted here.
        larko::LogHistory::shared().clear();
        const AppSettings s = AppSettings::fromJsonText(
            R"({"theme_mode":"dark","locale":"de","sound_cues":true)" + stored + "}");
        const QStringList logged = larko::LogHistory::shared().lines().filter(
            QStringLiteral("Stored settings: skipping the paste rule"));
        // The dark theme and the sound cues are not defaults, so these checks show that a bad rule
        // did not throw the whole record back to defaults.
        QCOMPARE(s.themeMode, AppThemeMode::dark);
        QVERIFY(s.soundCues);
        const QString text = s.toJsonText();
        // Comparing the end of the text works because "paste_rules" is written as the last key.
        // Moving that key would break this check.
        QVERIFY2(text.endsWith(R"("paste_rules":)" + rules + "}"), qPrintable(text));
        QCOMPARE(logged.size(), skipped);
        // What was written reads back the same.
        QCOMPARE(AppSettings::fromJsonText(text), s);
    }

    void copyWithKeepsWhatIsNotGiven() {
        // selected() wraps a value that may itself be "nothing", so copyWith() can tell a field
        // set to nothing from one left out.
        AppSettings s = AppSettings::defaults().copyWith(
            {.inputDeviceId = larko::selected(std::optional<QString>("mic"))});
        s.locale = AppLocale::en;
        // The empty key list counts as given and replaces the default hotkeys, while device and
        // locale are not named and have to come through unchanged.
        const AppSettings changed =
            s.copyWith({.themeMode = AppThemeMode::light, .hotkeys = std::vector<LogicalKey>{}});
        QCOMPARE(changed.themeMode, AppThemeMode::light);
        QVERIFY(changed.hotkeys.empty());
        QCOMPARE(changed.inputDeviceId, std::optional<QString>("mic"));
        QCOMPARE(changed.locale, AppLocale::en);
        // A selected "nothing" clears the device; leaving the field out keeps it.
        const AppSettings cleared =
            changed.copyWith({.inputDeviceId = larko::selected(std::optional<QString>())});
        QCOMPARE(cleared.inputDeviceId, std::nullopt);
        QVERIFY(cleared.toJsonText().contains("\"input_device_id\":null"));
    }

    void localeAndViewProperties() {
        // French is neither of the two languages the settings offer, so a German or English result
        // cannot have come from the platform.
        const QLocale platform(QLocale::French);
        QCOMPARE(toLocale(AppLocale::de, platform).name(), QStringLiteral("de_DE"));
        QCOMPARE(toLocale(AppLocale::en, platform).language(), QLocale::English);
        // "system" hands the platform's locale back unchanged, even for a language the settings do
        // not list.
        QCOMPARE(toLocale(AppLocale::system, platform), platform);

        const QVariant value = QVariant::fromValue(AppSettings::defaults());
        const QMetaObject& meta = AppSettings::staticMetaObject;
        // Reads by property name through the meta-object, on the record held inside the variant.
        // The variant has to outlive the reads, as only a pointer to its content is passed.
        auto read = [&](const char* name) {
            return meta.property(meta.indexOfProperty(name)).readOnGadget(value.constData());
        };
        QCOMPARE(read("themeMode").value<AppThemeMode>(), AppThemeMode::system);
        QCOMPARE(read("homePageType").value<HomePageType>(), HomePageType::expanded);
        QCOMPARE(read("translucent").toBool(), true);
        // The keys arrive as a list of plain 64-bit numbers and not as the key type of the record.
        QCOMPARE(read("hotkeys").toList(), QVariantList{qint64(8589934855)});
        // The system's default microphone reads as no id.
        QCOMPARE(read("inputDeviceId").toString(), QString());
    }
};

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_app_settings.moc"
