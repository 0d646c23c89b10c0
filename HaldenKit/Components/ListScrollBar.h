#pragma once

#include <QRect>
#include <QScrollBar>

#include <optional>

namespace HUI {

// The scroll bar of a long list, in the library's look (ScrollBarStyle), at less cost per frame:
// - It repaints only when what it shows changes. Narrowing ten thousand rows to five hundred
//   changes the range on every key while the handle keeps its least length at the top, and each
//   repaint of the bar repaints the widgets beneath it too.
// - It is drawn in bands short enough that Qt's raster engine fills them on the GUI thread:
//   a gradient taller than about a hundred rows goes to the global thread pool, and the wait
//   for it costs milliseconds under load for a bar 14 px wide.
class ListScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit ListScrollBar(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    // What the style's picture of the bar depends on besides its size, state and palette.
    struct Look
    {
        QRect handle;
        bool atMinimum = true;
        bool atMaximum = true;
        bool hasRange = false;
        bool operator==(const Look &) const = default;
    };
    Look look() const;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<Look> shown;
};

} // namespace HUI
