/*
 * Checks a wrapper that makes "nothing selected" a value of its own, so an outer optional can
 * still mean that no choice is known. The tests cover equality across both levels, the hash, the
 * text form, and the helper that maps a value only when there is one.
 */
#include "larko_utils/utils/selected_value.h"
#include "larko_utils/utils/utils.h"

#include <QTest>

#include <optional>
#include <unordered_set>

using larko::SelectedValue;

class SelectedValueTest : public QObject {
    Q_OBJECT

private slots:
    void equality() {
        using Choice = std::optional<SelectedValue<std::optional<QString>>>;
        // The outer optional is empty here, which must stay distinct from a choice that is present
        // but holds nullopt.
        const Choice unknown;
        const Choice none = SelectedValue<std::optional<QString>>{std::nullopt};
        const Choice otherNone = SelectedValue<std::optional<QString>>{std::nullopt};
        const Choice mic = SelectedValue<std::optional<QString>>{QStringLiteral("mic")};
        QVERIFY(none == otherNone);
        QVERIFY(none != unknown);
        QVERIFY(mic != none);
        QVERIFY(mic == (Choice{SelectedValue<std::optional<QString>>{QStringLiteral("mic")}}));
    }

    void hashIsTheValuesHash() {
        const SelectedValue<int> a{42};
        QCOMPARE(std::hash<SelectedValue<int>>{}(a), std::hash<int>{}(42));
        // The two nullopt entries hash alike and compare equal, so the set keeps one of them
        // beside the 1: size 2.
        std::unordered_set<SelectedValue<std::optional<int>>> set{
            {std::nullopt}, {std::nullopt}, {1}};
        QCOMPARE(set.size(), size_t(2));
    }

    void textForm_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // toString() runs while the row is built, so one test body can serve different
        // instantiations of the template.
        QTest::newRow("nothing") << SelectedValue<std::optional<QString>>{}.toString()
                                 << "SelectedValue(value: null)";
        QTest::newRow("text")
            << SelectedValue<std::optional<QString>>{QStringLiteral("abc")}.toString()
            << "SelectedValue(value: abc)";
        QTest::newRow("number") << SelectedValue<int>{3}.toString() << "SelectedValue(value: 3)";
    }
    void textForm() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void ifNotNull() {
        bool called = false;
        auto none = larko::Utils::ifNotNull(std::optional<int>{}, [&](int v) {
            called = true;
            return v * 2;
        });
        QVERIFY(!called);
        QVERIFY(!none);
        QCOMPARE(larko::Utils::ifNotNull(std::optional<int>{21}, [](int v) { return v * 2; }),
                 std::optional<int>(42));
        int* nothing = nullptr;
        // A null pointer counts as empty like nullopt does, and the callback takes int&, not the
        // pointer.
        QVERIFY(!larko::Utils::ifNotNull(nothing, [](int& v) { return v; }));
    }
};

QTEST_GUILESS_MAIN(SelectedValueTest)
#include "tst_selected_value.moc"
