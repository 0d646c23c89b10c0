#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

namespace HUI {

class Icon;
class Text;

// The status icon and message under a labelled control, in fgColor.success or fgColor.danger
// whatever the enabled state. wraps: the form control's message takes as many lines as it
// needs; the radio group's stays on one line.
class ValidationMessage
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    enum class Status { success, error };

    ValidationMessage(const QString &text, Status status, bool wraps, QWidget *parent = nullptr);

    Status status() const { return statusCase; }
    Text *message() const { return textView; }
    Icon *icon() const { return iconView; }

protected:
    void themeChanged() override;

private:
    void restyle();

    Status statusCase;
    Icon *iconView;
    Text *textView;
};

} // namespace HUI
