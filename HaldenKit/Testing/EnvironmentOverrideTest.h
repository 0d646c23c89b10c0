#pragma once

#include "HaldenKit/Testing/DiagnosticBox.h"

namespace HUI {

// The same sample of theme-coloured chips (fgColor.onEmphasis on bgColor.accent.emphasis) in
// five sections: with the colour scheme of its surroundings, forced to match the theme, forced
// dark, forced light, and set to match the theme through withColorScheme. The forced schemes
// apply to each sample's own subtree: Qt passes no scheme preference up to the window. What
// changes is the default text colour of "IMG" and "SHAPE".
class EnvironmentOverrideTest : public DiagnosticBox
{
    Q_OBJECT
public:
    explicit EnvironmentOverrideTest(QWidget *parent = nullptr);

    // The section titles in order, the status line and the five samples, as shown now.
    QStringList sectionTitles() const;
    QString statusLine() const;
    QList<QWidget *> samples() const { return sampleWidgets; }

protected:
    void themeChanged() override;

private:
    void build();
    QWidget *testButton(const QString &label);

    QList<QWidget *> sampleWidgets;
};

} // namespace HUI
