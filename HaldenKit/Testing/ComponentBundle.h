#pragma once

#include "HaldenKit/Testing/PlainHardcodedTest.h"

// A namespace of its own for one developer view.
namespace ComponentBundle {

// The hard-coded chip with a plain QLabel; the same as Halden2::HardcodedTest.
class HardcodedTest : public HUI::PlainHardcodedTest
{
    Q_OBJECT
public:
    using PlainHardcodedTest::PlainHardcodedTest;
};

} // namespace ComponentBundle
