/*
 * Checks a value holder whose copies share one value and whose writes notify observers. A binding
 * can own its value, read and write through two functions, or be constant.
 */
#include "HaldenKit/Components/Binding.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using HUI::Binding;

TEST(Binding, CopiesShareOneValueAndEveryWriteNotifiesEvenWhenEqual)
{
    Binding<int> owner = 3;
    const Binding<int> copy = owner;
    auto context = std::make_unique<QObject>();
    int notes = 0;
    copy.observe(context.get(), [&notes] { ++notes; });

    owner.set(4);
    EXPECT_EQ(copy.get(), 4);
    owner.set(4);
    EXPECT_EQ(notes, 2) << "a tap on the selected choice writes again";
    EXPECT_TRUE(copy.sharesValueWith(owner));

    // An observer lives as long as its context object; the later write must not reach it.
    context.reset();
    owner.set(5);
    EXPECT_EQ(notes, 2) << "observers end with their context";
}

TEST(Binding, OverAStoreAndConstant)
{
    int stored = 1;
    // The setter may change what it is given: writing 2 stores 20, and get() reads that back.
    Binding<int> store([&stored] { return stored; }, [&stored](const int &v) { stored = v * 10; });
    QObject context;
    int notes = 0;
    store.observe(&context, [&notes] { ++notes; });
    store.set(2);
    EXPECT_EQ(stored, 20);
    EXPECT_EQ(store.get(), 20);
    // A change behind the binding's back is announced by hand.
    stored = 7;
    store.notifyChanged();
    EXPECT_EQ(notes, 2);

    auto fixed = Binding<QString>::constant(QStringLiteral("fixed"));
    int fixedNotes = 0;
    fixed.observe(&context, [&fixedNotes] { ++fixedNotes; });
    fixed.set(QStringLiteral("other"));
    EXPECT_EQ(fixed.get(), QStringLiteral("fixed"));
    EXPECT_EQ(fixedNotes, 0);
    EXPECT_TRUE(fixed.isConstant());
}
