#pragma once

#include "app/omnibar/OmnibarResult.h"

#include "HaldenKit/Theme/ThemeClient.h"

#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>

// One row of the omnibar list, painted in one pass: the picture in a 40-point square (emoji,
// else icon, else symbol), the title with its subtitle below, the badge at the right end.
// Texts wrap, so a multi-line snippet grows its row. Rows are reused across searches.
namespace HUI {
class PreparedText;
}

class ResultRowContent
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit ResultRowContent(QWidget *parent = nullptr);

    void setResult(const OmnibarResult &result, bool selected);
    void setSelected(bool selected);
    const OmnibarResult &result() const { return row; }
    bool isSelected() const { return selected; }
    bool isHovering() const { return hovering; }

    // Run on a click with this row.
    std::function<void(ResultRowContent *)> onClick;
    // Where the selection or hover highlight may fill, in the row's coordinates: all of the row
    // when unset.
    std::function<QRegion(const QWidget *row)> highlightArea;

    // Draws the emoji's picture ahead of the first row that shows it, at the theme's size and
    // that scale: the first paint of each would otherwise open and decode the colour font
    // while the user waits on a keystroke.
    static void prepareEmoji(const QString &emoji, const Theme &theme, qreal ratio);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void themeChanged() override;

private:
    struct Metrics
    {
        // Laid out once here and drawn as they are.
        std::shared_ptr<const HUI::PreparedText> title;
        std::shared_ptr<const HUI::PreparedText> subtitle;
        std::shared_ptr<const HUI::PreparedText> badge;
        int textWidth = 0;
        int titleHeight = 0;
        int subtitleHeight = 0;
        int badgeWidth = 0;
        int height = 0;
    };
    Metrics measure(int width) const;
    void refreshAccessibility();

    OmnibarResult row;
    bool selected = false;
    bool hovering = false;
    mutable int measuredWidth = -1;
    mutable Metrics measured;
};
