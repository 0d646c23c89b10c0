#pragma once

#include "HaldenKit/Testing/DiagnosticBox.h"
#include "HaldenKit/Testing/PlainHardcodedTest.h"

// The library's second namespace of developer views, beside HUI.
namespace Halden2 {

// The hard-coded chip with a plain QLabel; the same as ComponentBundle::HardcodedTest.
class HardcodedTest : public HUI::PlainHardcodedTest
{
    Q_OBJECT
public:
    using PlainHardcodedTest::PlainHardcodedTest;
};

// Three white plain texts on a green panel: a title, its own type name and a summary of its
// declared stored properties (it has none). Writes nothing to the log.
class DebugIntrospection : public HUI::DiagnosticBox
{
    Q_OBJECT
public:
    static constexpr const char *typeName = "DebugIntrospection";
    // The stored properties, in declaration order, as reflection would list them.
    static QStringList propertyNames() { return {}; }

    explicit DebugIntrospection(QWidget *parent = nullptr);

    // "Children: N\n", then "- <name>\n" per property ("?" for an unnamed one); values never.
    static QString mirrorInfo(const QStringList &properties);
};

} // namespace Halden2
