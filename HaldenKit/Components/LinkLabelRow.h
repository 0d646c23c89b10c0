#pragma once

#include "HaldenKit/Theme/Color.h"

#include <QFont>

class QHBoxLayout;
class QWidget;

namespace HUI {

class Text;

// The row inside a link-like control: optional leading visual, the label, optional trailing
// visual. The parts let the pointer through to the control; it styles them as a container.
class LinkLabelRow
{
public:
    LinkLabelRow(QWidget *owner, const QString &label);

    // Takes ownership; the previous visual on that side is deleted.
    void setLeading(QWidget *visual);
    void setTrailing(QWidget *visual);
    void style(
        const QFont &font, double spacing, const Color &text, const Color &visual, bool underline);

    Text *label() const { return text; }
    QWidget *leading() const { return leadingWidget; }
    QWidget *trailing() const { return trailingWidget; }

private:
    QWidget *replace(QWidget *old, QWidget *visual, int index);

    QWidget *owner;
    QHBoxLayout *row;
    Text *text;
    QWidget *leadingWidget = nullptr;
    QWidget *trailingWidget = nullptr;
};

} // namespace HUI
