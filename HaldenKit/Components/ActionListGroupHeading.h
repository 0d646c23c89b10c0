#pragma once

#include <QWidget>

#include <optional>

namespace HUI {

class Text;

// A group's heading: a semibold small title in fgColor.muted, with an optional caption below
// (shown whenever set, also when empty).
class ActionListGroupHeading : public QWidget
{
    Q_OBJECT
public:
    explicit ActionListGroupHeading(const QString &title, QWidget *parent = nullptr);

    ActionListGroupHeading &auxiliaryText(const QString &text);

    Text *titleText() const { return title; }
    Text *auxiliary() const { return second; }

private:
    Text *title;
    Text *second = nullptr;
};

} // namespace HUI
