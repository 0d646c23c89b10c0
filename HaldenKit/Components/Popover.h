#pragma once

#include "HaldenKit/Components/OverlaySize.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QPolygonF>
#include <QWidget>

#include <functional>

namespace HUI {

enum class PopoverCaretPosition {
    top,
    bottom,
    left,
    right,
    bottomLeft,
    bottomRight,
    topLeft,
    topRight,
    leftBottom,
    leftTop,
    rightBottom,
    rightTop
};

enum class PopoverCaretDirection { up, down, left, right };

PopoverCaretDirection caretDirection(PopoverCaretPosition position);

// The caret beside a popover box: a 16 px slot on the caret's side whose two triangles (a 16 px
// border triangle behind a 12 px fill triangle) stand on the box's edge. The slot sits on the
// side's centre line, shifted by half of shift for topLeft, bottomLeft, leftTop and rightTop.
struct PopoverCaretGeometry
{
    PopoverCaretDirection direction;
    QRectF slot;
    QPolygonF border;
    QPolygonF fill;
};
PopoverCaretGeometry caretGeometry(PopoverCaretPosition position, const QRectF &box, double shift);
// A triangle spanning rect with its apex pointing in direction.
QPolygonF caretTriangle(const QRectF &rect, PopoverCaretDirection direction);

// A themed box with a caret pointing at what it refers to, drawn where the caller places it
// (not through the portal layer). With onClickOutside it fills the room it is given and a click
// there, away from the box, runs the action; the box and its content keep their own clicks.
//
//     auto *tip = new HUI::Popover(content, HUI::PopoverCaretPosition::topLeft);
//     tip->width(HUI::OverlayWidth::auto_);
class Popover
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    enum class Overflow { auto_, hidden, scroll, visible };
    using QWidget::height;
    using QWidget::width;

    explicit Popover(QWidget *content, PopoverCaretPosition caret = PopoverCaretPosition::top,
        std::function<void()> onClickOutside = {}, QWidget *parent = nullptr);

    Popover &width(OverlayWidth width);
    Popover &height(OverlayHeight height);
    Popover &overflow(Overflow overflow);
    Popover &caret(PopoverCaretPosition caret);

    PopoverCaretPosition caretPosition() const { return caretCase; }
    OverlayWidth popoverWidth() const { return widthCase; }
    OverlayHeight popoverHeight() const { return heightCase; }
    Overflow overflowMode() const { return overflowCase; }
    bool clipsOverflow() const
    {
        return overflowCase == Overflow::hidden || overflowCase == Overflow::scroll;
    }

    // The box (content plus padding) and the caret in this widget's coordinates.
    QRectF boxRect() const;
    PopoverCaretGeometry caretShape() const;
    QWidget *box() const { return boxWidget; }
    // Room around the box and caret for the box's shadow (none while clipping).
    QMargins shadowRoom() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void themeChanged() override;

private:
    QSizeF boxSize() const;
    QSizeF boxAndCaretSize() const;
    void relayout();

    QWidget *content;
    QWidget *boxWidget;
    QWidget *caretWidget;
    PopoverCaretPosition caretCase;
    OverlayWidth widthCase = OverlayWidth::small;
    OverlayHeight heightCase = fitContent;
    Overflow overflowCase = Overflow::auto_;
    std::function<void()> clickOutside;
    bool pressedOutside = false;
};

} // namespace HUI
