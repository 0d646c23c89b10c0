#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <optional>

class QTimer;
class Theme;

namespace HUI {

enum class TooltipDirection { n, ne, e, se, s, sw, w, nw };
enum class TooltipType { label, description };
enum class TooltipDelay { short_, medium, long_ };

int milliseconds(TooltipDelay delay);

// Where the bubble goes beside its anchor (both in the same coordinates): 8 px off the named
// side, centred on it, or for the diagonals lined up with the anchor's near edge and 4 px in.
QRectF tooltipFrame(const QRectF &anchor, const QSizeF &bubble, TooltipDirection direction);
// The bubble for text: bodySmall, centred lines, at most 250 px wide with 8 / 4 px padding.
QSizeF tooltipBubbleSize(const Theme &theme, const QString &text);

// A short text in a themed bubble beside an anchor while the pointer rests on it (after the
// delay) or the keyboard focus is on it; leaving, losing the focus or Escape hides it at once.
// The text is the anchor's accessible name (label) or description (description); the anchor
// gets no native tooltip besides. The bubble floats in the window's container view (or the
// window) and lets the pointer through.
//
//     HUI::withTooltip(copyButton, tr("Copy to clipboard"));
class Tooltip : public QObject
{
    Q_OBJECT
public:
    Tooltip(QWidget *anchor, const QString &text, TooltipType type = TooltipType::description);
    ~Tooltip() override;

    Tooltip &direction(TooltipDirection direction);
    Tooltip &delay(TooltipDelay delay);
    void setText(const QString &text);

    QString text() const { return content; }
    TooltipDirection tooltipDirection() const { return directionCase; }
    TooltipType tooltipType() const { return typeCase; }
    TooltipDelay tooltipDelay() const { return delayCase; }
    bool isShown() const;
    // Shows the bubble at once (the gallery shows it at rest).
    void showNow() { show(); }
    // The bubble (exists while shown), in its parent's coordinates.
    QWidget *bubble() const { return bubbleWidget; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();
    void hide();
    void updateAccessibility();

    QPointer<QWidget> anchor;
    QString content;
    TooltipType typeCase;
    TooltipDirection directionCase = TooltipDirection::s;
    TooltipDelay delayCase = TooltipDelay::short_;
    QTimer *wait;
    QPointer<QWidget> bubbleWidget;
    QUuid entryId = QUuid::createUuid();
};

// Wraps anchor in a tooltip (owned by the anchor).
Tooltip *withTooltip(QWidget *anchor, const QString &text,
    TooltipDirection direction = TooltipDirection::s, TooltipType type = TooltipType::description,
    TooltipDelay delay = TooltipDelay::short_);

// The older surface: points north, waits 400 ms unless noDelay, always a description. align
// and wrap are kept for callers and change nothing.
class TooltipV1 : public QObject
{
    Q_OBJECT
public:
    enum class TooltipAlign { left, right };

    TooltipV1(
        QWidget *anchor, const QString &text, TooltipDirection direction = TooltipDirection::n);

    TooltipV1 &align(TooltipAlign align);
    TooltipV1 &wrap(bool wrap);
    TooltipV1 &noDelay(bool noDelay);

    Tooltip *tooltip() const { return inner; }
    std::optional<TooltipAlign> tooltipAlign() const { return alignCase; }
    bool wraps() const { return wrapText; }

private:
    Tooltip *inner;
    std::optional<TooltipAlign> alignCase;
    bool wrapText = false;
};

} // namespace HUI
