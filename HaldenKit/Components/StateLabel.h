#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

namespace HUI {

enum class StateLabelStatus {
    issueOpened,
    issueClosed,
    issueClosedNotPlanned,
    issueDraft,
    pullOpened,
    pullClosed,
    pullMerged,
    pullQueued,
    draft,
    unavailable,
    open,
    closed
};

enum class StateLabelSize { small, medium };

// The state of an item as a filled capsule: an optional status symbol and the caller's text in
// fgColor.onEmphasis on the status role's emphasis colours. A role whose emphasis colours are
// clear in the theme (done, in the built-in palettes) is drawn in the neutral role instead, so
// closed and merged states never show white text on nothing.
class StateLabel
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit StateLabel(const QString &text = {}, QWidget *parent = nullptr);

    using QWidget::size;
    StateLabel &status(StateLabelStatus status);
    StateLabel &size(StateLabelSize size);
    void setText(const QString &text);

    QString text() const { return labelText; }
    StateLabelStatus labelStatus() const { return statusCase; }
    StateLabelSize labelSize() const { return sizeCase; }
    static std::optional<QString> iconName(StateLabelStatus status);
    QFont textFont() const;
    double horizontalPadding() const;
    double verticalPadding() const;
    Color foregroundColor() const;
    Color backgroundColor() const;
    Color borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override { updateGeometry(); }

private:
    // The emphasis pair of the status's role, or of neutral where that role is clear.
    std::pair<Color, Color> emphasisColors() const;
    double iconSide() const;

    QString labelText;
    StateLabelStatus statusCase = StateLabelStatus::issueOpened;
    StateLabelSize sizeCase = StateLabelSize::medium;
};

} // namespace HUI
