#pragma once

#include "HaldenKit/Components/Text.h"

namespace HUI {

// One line within a maximum width (125 by default), cut off at the end, with the full string
// (or its own title) as tooltip. An expandable truncate lifts the limit while hovered.
class Truncate : public Text
{
    Q_OBJECT
public:
    static constexpr double defaultMaxWidth = 125;
    static constexpr double expandedMaxWidth = 10000;

    explicit Truncate(const QString &text = {}, QWidget *parent = nullptr);

    Truncate &title(const QString &title);
    // Stored only: an inline truncate lays out like any other.
    Truncate &inline_(bool isInline = true);
    Truncate &expandable(bool isExpandable = true);
    Truncate &maxWidth(double width);

    double effectiveMaxWidth() const;
    bool isHovered() const { return hovered; }
    bool isInline() const { return inlineFlag; }

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void themeChanged() override;
    bool event(QEvent *event) override;

private:
    void refresh();

    std::optional<QString> tooltipTitle;
    bool inlineFlag = false;
    bool isExpandable = false;
    bool hovered = false;
    double maxWidthValue = defaultMaxWidth;
};

} // namespace HUI
