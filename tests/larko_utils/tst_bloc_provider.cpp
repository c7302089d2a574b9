/*
 * Tests how a controller is found from a place in the Qt Quick item tree. A MultiBlocProvider
 * holds definers, each wrapping a controller, and of<T> walks from the given object towards its
 * ancestors until a provider offers exactly T. The tests cover nesting, exact type matching, the
 * error for a failed lookup, the change signal and the sizing of children. Controllers are plain
 * stack objects declared before the providers, so they outlive the providers that refer to them.
 */
#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/bloc/bloc_provider.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using larko::BlocDefiner;
using larko::MultiBlocProvider;
using larko::ProviderNotFoundError;

class ABloc : public larko::BlocBase {
    Q_OBJECT
};
class BBloc : public larko::BlocBase {
    Q_OBJECT
};
class CBloc : public larko::BlocBase {
    Q_OBJECT
};
// Derives from ABloc to check that a lookup does not accept a subclass in place of its base.
class SpecialABloc : public ABloc {
    Q_OBJECT
};
namespace shop {
// Lives in a namespace because the lookup and the error text both depend on the class name. Its
// of() shows how a controller can wrap the lookup for its callers.
class CartBloc : public larko::BlocBase {
    Q_OBJECT
public:
    static CartBloc* of(const QObject* context) { return MultiBlocProvider::of<CartBloc>(context); }
};
} // namespace shop

class BlocProviderTest : public QObject {
    Q_OBJECT

private slots:
    void multiProviderNestsFirstOutermost() {
        ABloc a;
        BBloc b;
        CBloc c;
        MultiBlocProvider provider;
        provider.setDefiners({BlocDefiner::of(&a), BlocDefiner::of(&b), BlocDefiner::of(&c)});
        QQuickItem child(&provider);
        child.setParentItem(&provider);
        // One provider with three definers serves all three types, whatever their place in the
        // list.
        QCOMPARE(MultiBlocProvider::of<ABloc>(&child), &a);
        QCOMPARE(MultiBlocProvider::of<CBloc>(&child), &c);
        QCOMPARE(MultiBlocProvider::of<BBloc>(&child), &b);
    }

    void nearestProviderWins() {
        ABloc outer, inner;
        MultiBlocProvider outerProvider;
        outerProvider.setDefiners({BlocDefiner::of(&outer)});
        MultiBlocProvider innerProvider;
        innerProvider.setParentItem(&outerProvider);
        innerProvider.setDefiners({BlocDefiner::of(&inner)});
        QQuickItem child;
        child.setParentItem(&innerProvider);
        // Both providers offer an ABloc; the search stops at the inner one and never reaches
        // outer.
        QCOMPARE(MultiBlocProvider::of<ABloc>(&child), &inner);
        // The search begins with the object passed in, so a provider finds its own controller as
        // well.
        QCOMPARE(MultiBlocProvider::of<ABloc>(&innerProvider), &inner);
    }

    void onlyTheExactTypeMatches() {
        SpecialABloc special;
        MultiBlocProvider provider;
        provider.setDefiners({BlocDefiner::of(&special)}); // provided as SpecialABloc
        QQuickItem child;
        child.setParentItem(&provider);
        QCOMPARE(MultiBlocProvider::of<SpecialABloc>(&child), &special);
        // A definer registers the static type it was made with. To be found as ABloc, the object
        // would have to be provided as ABloc.
        QVERIFY_THROWS_EXCEPTION(ProviderNotFoundError, MultiBlocProvider::of<ABloc>(&child));
    }

    void missingProviderNamesTheType() {
        QQuickItem orphan;
        try {
            // The call must throw; reaching the next line fails the test. The orphan has no
            // parent, so there is no provider to find.
            MultiBlocProvider::of<BBloc>(&orphan);
            QFAIL("lookup without provider succeeded");
        } catch (const ProviderNotFoundError& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(text.contains("BlocProvider<BBloc>"), qPrintable(text));
            QVERIFY2(text.contains("ancestors of the calling view"), qPrintable(text));
        }
    }

    void changeSignalOnlyForOtherInstances() {
        ABloc a, other;
        MultiBlocProvider provider;
        QSignalSpy spy(&provider, &MultiBlocProvider::definersChanged);
        provider.setDefiners({BlocDefiner::of(&a)});
        // A new list with a new definer, but around the same instance, so nothing changes for the
        // views and the count stays at 1. The other instance then raises it to 2.
        provider.setDefiners({BlocDefiner::of(&a)});
        QCOMPARE(spy.count(), 1);
        provider.setDefiners({BlocDefiner::of(&other)});
        QCOMPARE(spy.count(), 2);
    }

    void namespacedControllersAreFoundByTheirClass() {
        shop::CartBloc cart;
        MultiBlocProvider provider;
        provider.setDefiners({BlocDefiner::of(&cart)});
        QQuickItem child;
        child.setParentItem(&provider);
        // Found through the class's own of(), which passes the item on as the starting point.
        QCOMPARE(shop::CartBloc::of(&child), &cart);
        QQuickItem orphan;
        try {
            shop::CartBloc::of(&orphan);
            QFAIL("lookup without provider succeeded");
        } catch (const ProviderNotFoundError& e) {
            // The message names the class as the code calls it, without its namespace.
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(text.contains("BlocProvider<CartBloc>"), qPrintable(text));
        }
    }

    void providerFillsItsChildren() {
        MultiBlocProvider provider;
        QQuickItem child;
        child.setParentItem(&provider);
        // The child never gets a size of its own here; it takes 450 × 600 from the provider, even
        // though it was added before the provider was sized.
        provider.setSize({450, 600});
        QCOMPARE(child.size(), QSizeF(450, 600));
    }
};

QTEST_MAIN(BlocProviderTest)
#include "tst_bloc_provider.moc"
