#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QScrollArea>

class QString;

namespace HUI {
class FormControl;
class Heading;
class Stack;
} // namespace HUI

// The small heading the settings panes use as the label of a setting.
HUI::Heading *settingsSectionHeading(const QString &title);

// The shape of the General, Appearance and Audio panes: a vertical scroll view over a spacious
// stack of labelled settings, each control at most settingsControlMaxWidth wide.
class SettingsFormPane
    : public QScrollArea
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    static constexpr int settingsControlMaxWidth = 400;

    explicit SettingsFormPane(QWidget *parent = nullptr);

    HUI::FormControl *addSetting(const QString &heading, QWidget *control, const QString &caption);
    void addItem(QWidget *item);

private:
    HUI::Stack *stack;
};
