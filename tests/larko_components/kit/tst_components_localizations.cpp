/*
 * Checks how the kit chooses its language and which texts result. The delegate is tested alone
 * first: it reduces a tag to a language code, says whether that language is supported and loads
 * its texts or throws. The context tests then go through setLocale, which falls back to German
 * where the delegate would refuse. Most tests are table-driven, with a _data slot that supplies
 * the rows for the slot of the same name.
 */
#include "larko_components/kit/components_context.h"
#include "larko_components/localizations/components_localizations.h"

#include <QSignalSpy>
#include <QTest>

using namespace larko;

class ComponentsLocalizationsTest : public QObject {
    Q_OBJECT

private slots:
    void languageChoice_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<bool>("supported");
        QTest::newRow("German") << "de"
                                << "de" << true;
        // Both separators must work: the underscore here and the hyphen in the next row. The
        // region is dropped, so de_AT is served by the German texts.
        QTest::newRow("German of Austria, POSIX form") << "de_AT"
                                                       << "de" << true;
        QTest::newRow("English of the US") << "en-US"
                                           << "en" << true;
        QTest::newRow("upper case") << "EN"
                                    << "en" << true;
        // An unsupported language still gets its canonical code; only the supported flag tells the
        // two cases apart.
        QTest::newRow("French") << "fr"
                                << "fr" << false;
        QTest::newRow("deprecated Hebrew") << "iw"
                                           << "he" << false;
        // Two steps combine here: the region is cut off and the deprecated code is replaced, so
        // mo-MD becomes ro.
        QTest::newRow("deprecated Moldavian with region") << "mo-MD"
                                                          << "ro" << false;
        QTest::newRow("deprecated three-letter code") << "ayx"
                                                      << "nun" << false;
        // An empty tag stays empty and counts as unsupported; it is not turned into a default
        // language at this level.
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    void languageChoice() {
        QFETCH(QString, tag);
        QFETCH(QString, canonical);
        QFETCH(bool, supported);
        QCOMPARE(ComponentsLocalizationsDelegate::canonicalLanguageCode(tag), canonical);
        QCOMPARE(ComponentsLocalizationsDelegate::isSupported(tag), supported);
    }

    // load does not fall back by itself. The fallback to German belongs to the context, as
    // contextFollowsLocaleAndFallsBackToGerman shows, so a direct caller has to ask for a
    // supported language.
    void askingForAnotherLanguageFails() {
        QVERIFY_THROWS_EXCEPTION(UnsupportedLanguageError,
                                 ComponentsLocalizationsDelegate::load("fr"));
        QVERIFY_THROWS_EXCEPTION(UnsupportedLanguageError,
                                 ComponentsLocalizationsDelegate::load("iw"));
    }

    void everyKitTextInBothLanguages_data() {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::addColumn<int>("which");
        // The row order must match the order of the getters in everyKitTextInBothLanguages,
        // because the row number is the link between them. A new text needs an entry in both
        // arrays and a higher loop bound below.
        const char* rows[][2] = {{"Close", "Schließen"},
                                 {"Confirm action", "Aktion bestätigen"},
                                 {"Delete", "Löschen"},
                                 {"Select", "Auswählen"},
                                 {"Cancel", "Abbrechen"},
                                 {"Done", "Fertig"},
                                 {"Refresh", "Aktualisieren"},
                                 {"Reset", "Zurücksetzen"},
                                 {"Back", "Zurück"}};
        for (int i = 0; i < 9; ++i)
            QTest::newRow(rows[i][0])
                << QString::fromUtf8(rows[i][0]) << QString::fromUtf8(rows[i][1]) << i;
    }
    void everyKitTextInBothLanguages() {
        QFETCH(QString, english);
        QFETCH(QString, german);
        QFETCH(int, which);
        // Calls all the getters and picks one by row number: which = 4 gives cancel(), matching
        // the row "Cancel", "Abbrechen".
        const auto text = [which](const ComponentsLocalizations& l) {
            const QString all[] = {l.close(),   l.confirmAction(), l.deleteLabel(),
                                   l.select(),  l.cancel(),        l.done(),
                                   l.refresh(), l.reset(),         l.back()};
            return all[which];
        };
        // A regional tag is used on purpose, so that load is also shown to accept en_GB and not
        // just the bare code.
        QCOMPARE(text(*ComponentsLocalizationsDelegate::load("en_GB")), english);
        QCOMPARE(text(*ComponentsLocalizationsDelegate::load("de")), german);
    }

    void contextFollowsLocaleAndFallsBackToGerman_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("English") << "en_US"
                                 << "en"
                                 << "Cancel";
        QTest::newRow("German") << "de_DE"
                                << "de"
                                << "Abbrechen";
        // French has no texts in the kit, so the context reports de as its language and not the fr
        // it was asked for.
        QTest::newRow("unsupported French") << "fr_FR"
                                            << "de"
                                            << "Abbrechen";
        QTest::newRow("deprecated code of an unsupported language") << "iw"
                                                                    << "de"
                                                                    << "Abbrechen";
    }
    void contextFollowsLocaleAndFallsBackToGerman() {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QFETCH(QString, cancel);
        ComponentsContext context;
        // The spy has to exist before setLocale, or the signal would be missed. One signal is
        // expected in the German rows too, although German is also the fallback.
        QSignalSpy changed(&context, &ComponentsContext::localeChanged);
        context.setLocale(locale);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(context.languageCode(), language);
        QCOMPARE(context.cl()->cancel(), cancel);
    }

    void dateTimeTextInInterfaceLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("date and time") << "de"
                                       << "dd.MM.yyyy HH:mm"
                                       << "05.03.2026 14:07";
        QTest::newRow("date") << "en"
                              << "dd.MM.yyyy"
                              << "05.03.2026";
        // Numeric patterns give the same text in both languages; month names are what shows that
        // the interface language is used, März against March.
        QTest::newRow("month name, German") << "de"
                                            << "dd. MMMM yyyy, HH:mm"
                                            << "05. März 2026, 14:07";
        QTest::newRow("month name, English") << "en"
                                             << "dd. MMMM yyyy, HH:mm"
                                             << "05. March 2026, 14:07";
    }
    void dateTimeTextInInterfaceLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        ComponentsContext context;
        context.setLocale(locale);
        // The day and month are single digits, so the expected 05.03. also proves the zero
        // padding. The afternoon hour proves the 24-hour clock.
        QCOMPARE(context.buildDateTimeText(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), pattern),
                 expected);
    }

    void onBrightnessPicksByTheme() {
        ComponentsContext context;
        context.setBrightness(Brightness::dark);
        QCOMPARE(context.onBrightness("night", "day").toString(), QStringLiteral("night"));
        // The same context is switched over, so the second result shows that the choice follows
        // the current brightness and is not kept from the first call.
        context.setBrightness(Brightness::light);
        QCOMPARE(context.onBrightness("night", "day").toString(), QStringLiteral("day"));
    }
};

QTEST_GUILESS_MAIN(ComponentsLocalizationsTest)
#include "tst_components_localizations.moc"
