#pragma once

#include "HaldenKit/Testing/DiagnosticBox.h"

namespace HUI {

// A white and a red HUI::Text on a blue panel that logs (HUI::logLine) its own type names when
// the panel and each text are shown, and one line per evaluation of its content: the first
// show and every theme change.
class DebugIntrospection : public DiagnosticBox
{
    Q_OBJECT
public:
    static constexpr const char *typeName = "DebugIntrospection";
    static constexpr const char *qualifiedTypeName = "HaldenKit.HUI.DebugIntrospection";

    explicit DebugIntrospection(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void themeChanged() override;

private:
    QWidget *whiteText;
    QWidget *redText;
    bool evaluated = false;
};

} // namespace HUI
