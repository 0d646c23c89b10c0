#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

class QComboBox;
class QScrollArea;

namespace Halden2 {
class DebugIntrospection;
class HardcodedTest;
} // namespace Halden2
namespace ComponentBundle {
class HardcodedTest;
}

namespace HUI {

class AutomatedColorTest;
class ColorDiagnostic;
class ContrastTest;
class DebugIntrospection;
class DebugTest;
class EnvironmentOverrideTest;
class HardcodedTest;
class StyleTest;

// Every colour diagnostic on one scrolling board under a theme chooser: "App theme" leaves the
// board to the theme and scheme it is placed in, each of the nine themes applies itself and its
// colour scheme to the views.
class DiagnosticsBoard : public ThemedWidget
{
    Q_OBJECT
public:
    explicit DiagnosticsBoard(QWidget *parent = nullptr);

    // The chooser's rows: "App theme", then the themes' display names in catalogue order.
    QComboBox *themeChooser() const { return chooser; }
    // Chooses a theme by name; an empty name is "App theme". False for an unknown name.
    bool chooseTheme(const QString &name);
    // The views, laid out inside the scroll area (drawn whole for pictures).
    QWidget *content() const { return board; }
    QScrollArea *scrollArea() const { return scroll; }

    AutomatedColorTest *automatedColorTest() const { return automated; }
    ColorDiagnostic *colorDiagnostic() const { return diagnostic; }
    EnvironmentOverrideTest *environmentOverrideTest() const { return environment; }
    ContrastTest *contrastTest() const { return contrast; }
    DebugTest *debugTest() const { return debug; }
    StyleTest *styleTest() const { return style; }
    HardcodedTest *hardcodedTest() const { return hardcoded; }
    Halden2::HardcodedTest *halden2HardcodedTest() const { return halden2Hardcoded; }
    ComponentBundle::HardcodedTest *bundleHardcodedTest() const { return bundleHardcoded; }
    DebugIntrospection *debugIntrospection() const { return introspection; }
    Halden2::DebugIntrospection *halden2DebugIntrospection() const { return halden2Introspection; }

    QSize sizeHint() const override;

    // Chooses theme, runs the colour tests once (Space on the button, as from the keyboard) and
    // draws the views whole, without reaching the screen.
    QImage renderAfterRun(const Theme &theme);

private:
    void applyChoice(int index);

    QComboBox *chooser;
    QScrollArea *scroll;
    QWidget *board;
    AutomatedColorTest *automated;
    ColorDiagnostic *diagnostic;
    EnvironmentOverrideTest *environment;
    ContrastTest *contrast;
    DebugTest *debug;
    StyleTest *style;
    HardcodedTest *hardcoded;
    Halden2::HardcodedTest *halden2Hardcoded;
    ComponentBundle::HardcodedTest *bundleHardcoded;
    DebugIntrospection *introspection;
    Halden2::DebugIntrospection *halden2Introspection;
};

} // namespace HUI
