/*
 * Turns the view model's status message into stored rectangles, then paints, hit-tests and picks
 * tooltips from them. refresh() does all the measuring: it runs when the message or theme changes,
 * or when a new available height arrives while a message is up, and it emits geometryChanged last
 * so that listeners read finished values. Once the message is gone, the stored text, type and
 * rectangles stay as they were, so the fade-out still paints the old card, while clicks are
 * refused by asking the model itself. The fade drives presenceChanged(), which repaints and
 * finally hides the widget.
 */
#include "app/recorder/MessageBubble.h"

#include "app/recorder/MessageWithHotkeys.h"
#include "app/recorder/RecorderFade.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Theme/Color.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWindow>

#include <cmath>

namespace {

using MessageType = RecordingViewModel::MessageType;

// Sides of the square icon and dismiss boxes. refresh() reserves their width beside the text and
// uses them as minimum row heights.
constexpr double iconFrame = 20;
constexpr double dismissSide = 16;
// The desktop's link blue, as the toolkit's accent for links.
const QColor linkBlue(0, 122, 255);

// The button paints itself, so it has to follow the bubble's fade and the theme on its own.
class DismissButton
    : public QAbstractButton
    , public HUI::ThemeClient
{
public:
    explicit DismissButton(QWidget *parent) : QAbstractButton(parent), ThemeClient(this)
    {
        setObjectName(QStringLiteral("recorderDismissButton"));
        setToolTip(QStringLiteral("Dismiss"));
        setAccessibleName(QStringLiteral("Dismiss"));
        // A click must not pull the keyboard focus to the button.
        setFocusPolicy(Qt::NoFocus);
        // Without a cursor of its own the button would show its parent's.
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A child widget paints with its own painter, so the opacity set in the bubble's
        // paintEvent does not reach it and is applied again here.
        if (const auto *bubble = qobject_cast<const MessageBubble *>(parentWidget())) {
            painter.setOpacity(bubble->presence());
        }
        HUI::paintSymbol(painter, rect(), QStringLiteral("xmark.circle.fill"),
            theme().typography().bodyLarge().size, theme().fgColor.muted.toQColor());
    }
};

// Used for both measuring in refresh() and drawing in paintEvent(); the two must agree or the link
// would wrap differently from its rectangle.
QFont linkFont(const Theme &theme)
{
    QFont font = theme.typography().bodyMedium().font();
    font.setUnderline(true);
    return font;
}

} // namespace

MessageBubble::MessageBubble(RecordingViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , model(viewModel)
    , dismiss(new DismissButton(this))
    , fade(new RecorderFade(transitionMs, false, this))
{
    // An explicitly hidden child stays hidden when its parent is shown, so the bubble waits for
    // refresh() to show it.
    hide();
    connect(fade, &RecorderFade::changed, this, &MessageBubble::presenceChanged);
    setObjectName(QStringLiteral("recorderMessageBubble"));
    // The painted message is what a screen reader reads: "Text copied - Press Ctrl+V to paste".
    HUI::setAccessibleRole(this, QAccessible::StaticText);
    connect(dismiss, &QAbstractButton::clicked, this, [this] { model.clearMessage(); });
    connect(&model, &RecordingViewModel::messageChanged, this, &MessageBubble::refresh);
    // Picks up a message that was set before the bubble existed. It uses dismiss and fade, so both
    // must be built by now.
    refresh();
}

QColor MessageBubble::outlineColor(MessageType type)
{
    switch (type) {
    case MessageType::info:
        return Color::fromHex(u"7fc8f8").toQColor();
    case MessageType::success:
        return Color::fromHex(u"2c4c3b").toQColor();
    case MessageType::error:
        return Color::fromHex(u"C23B23").toQColor();
    case MessageType::neutral:
        break;
    }
    // Neutral leaves the switch and gets this grey. With no default label, a compiler can warn
    // when a new type is not handled.
    return QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1.0f);
}

// An empty name means no icon: refresh() then reserves no space and leaves iconBox null.
QString MessageBubble::iconName(MessageType type)
{
    switch (type) {
    case MessageType::info:
        return QStringLiteral("info.circle.fill");
    case MessageType::error:
        return QStringLiteral("exclamationmark.triangle.fill");
    default:
        return {};
    }
}

// Gives an invalid colour for a type without an icon; paintEvent() asks only when iconBox is set,
// so the two switches must cover the same types.
QColor MessageBubble::iconColor(MessageType type)
{
    switch (type) {
    case MessageType::info:
        return Color::fromHex(u"7fc8f8").toQColor();
    case MessageType::error:
        return Color::fromHex(u"FF6B6B").toQColor();
    default:
        return {};
    }
}

bool MessageBubble::isClickable() const
{
    return bool(model.messageAction());
}

bool MessageBubble::isLinkMessage() const
{
    // Tests the stored text rather than the model, so a link message keeps its link layout while
    // it fades out.
    return text.contains(QStringLiteral("Click here"));
}

void MessageBubble::refresh()
{
    const std::optional<QString> message = model.statusMessage();
    if (!message) {
        // The last message stays drawn while the bubble fades out.
        fade->setOn(false);
        emit geometryChanged();
        return;
    }
    text = *message;
    setAccessibleName(text);
    type = model.messageType();
    const Theme &t = theme();
    const SpacingTokens &sp = t.spacing();

    const bool hasIcon = !iconName(type).isEmpty();
    const bool persistent = model.messagePersistent();
    const double outer = sp.small;
    // Without a parent the width is practically unlimited.
    const double available = parentWidget() ? parentWidget()->width() - 2 * outer : 1e6;
    // Width taken beside the text. With a small spacing of 8, an icon costs 20 + 8 = 28 and a
    // dismiss button 8 + 16 = 24, so both together take 52.
    const double decorations
        = (hasIcon ? iconFrame + sp.small : 0) + (persistent ? sp.small + dismissSide : 0);
    // At least 1, so that a very narrow parent never yields a zero or negative width for the line
    // breaking.
    const double maxColumn = std::max(1.0, available - 2 * sp.medium - decorations);

    QSizeF content;
    // Cleared on every pass, since a null link is what tells painting and tooltips that there is
    // no link line.
    link = {};
    firstLine = {};
    QRectF linkLocal;
    if (isLinkMessage()) {
        // These lines wrap within the bubble; only the hot-key row keeps one line.
        const QStringList lines = text.split(QLatin1Char('\n'));
        // The height of 1e5 leaves room for any realistic wrapping, so the text alone decides how
        // high the rectangle gets.
        const QRectF bounds(0, 0, maxColumn, 1e5);
        firstLine = QFontMetricsF(t.typography().bodyMedium().font())
                        .boundingRect(bounds, Qt::TextWordWrap, lines.value(0));
        firstLine.moveTopLeft({0, 0});
        content = firstLine.size();
        if (lines.size() > 1) {
            // The second line goes below the first with a small gap. The content becomes as wide
            // as the wider of the two and ends at the link's bottom edge.
            linkLocal = QFontMetricsF(linkFont(t)).boundingRect(bounds, Qt::TextWordWrap, lines[1]);
            linkLocal.moveTopLeft({0, content.height() + sp.xxsmall});
            content = {std::max(content.width(), linkLocal.width()), linkLocal.bottom()};
        }
        rows = {};
    } else {
        // Lines that fit in the card's height: the first, then one line step each.
        const QFontMetricsF plain(MessageWithHotkeys::plainFont(t));
        const QFontMetricsF key(MessageWithHotkeys::hotkeyFont(t));
        const double lineHeight = std::max(plain.height(), key.height());
        const double lineStep = std::max(plain.lineSpacing(), key.lineSpacing());
        const double room = availableHeight - 2 * sp.small - lineHeight;
        int maxLines = std::numeric_limits<int>::max();
        // The available height starts out infinite, which leaves the number of lines unlimited.
        // The cap of 1000 below keeps the conversion to int in range.
        if (std::isfinite(room)) {
            maxLines = room < 0 ? 1 : int(std::min(1000.0, std::floor(room / lineStep))) + 1;
        }
        rows = MessageWithHotkeys::layout(text, t, maxColumn, maxLines);
        content = rows.size;
    }

    double rowWidth = content.width() + decorations;
    double rowHeight = content.height();
    if (hasIcon) {
        rowHeight = std::max(rowHeight, iconFrame);
    }
    if (persistent) {
        rowHeight = std::max(rowHeight, dismissSide);
    }
    // Rounded up to whole units but never wider than the parent allows.
    const double cardWidth = std::min(std::ceil(rowWidth + 2 * sp.medium), available);
    const double cardHeight = std::ceil(rowHeight + 2 * sp.small);
    // The outer margin is only at the sides; the card touches the widget's top and bottom edges.
    card = QRectF(outer, 0, cardWidth, cardHeight);
    const QPointF origin(card.x() + sp.medium, card.y() + sp.small);
    iconBox = hasIcon ? QRectF(origin, QSizeF(iconFrame, iconFrame)) : QRectF();
    const double columnX = origin.x() + (hasIcon ? iconFrame + sp.small : 0);
    // The card may have been cut to the available width, so the column takes whatever is left
    // between the icon and the dismiss button, and at least 0.
    const double columnWidth = std::max(0.0,
        std::min(content.width(),
            card.right() - sp.medium - columnX - (persistent ? sp.small + dismissSide : 0)));
    column = QRectF(columnX, origin.y(), columnWidth, content.height());
    if (!linkLocal.isNull()) {
        link = linkLocal.translated(column.topLeft());
    }
    dismiss->setVisible(persistent);
    if (persistent) {
        // Placed from the column's final right edge, so this has to follow the column's
        // computation. toAlignedRect() rounds outwards to whole pixels.
        dismiss->setGeometry(QRectF(column.right() + sp.small, origin.y(), dismissSide, dismissSide)
                                 .toAlignedRect());
    }
    setFixedSize(int(std::ceil(card.width() + 2 * outer)), int(cardHeight));
    show();
    fade->setOn(true);
    update();
    emit geometryChanged();
}

void MessageBubble::setAvailableHeight(double height)
{
    // An unchanged height ends here, so a geometryChanged listener that passes the same height
    // back does not start another layout.
    if (height == availableHeight) {
        return;
    }
    availableHeight = height;
    // Without a message the height is just stored for the next refresh(); calling it now would
    // only announce a geometry that has not changed.
    if (model.statusMessage()) {
        refresh();
    }
}

double MessageBubble::presence() const
{
    return fade->value();
}

void MessageBubble::presenceChanged()
{
    // The fade can also be at 0 when a new message has just arrived, so the model is asked too
    // before hiding.
    if (fade->value() <= 0 && !model.statusMessage()) {
        hide();
    }
    update();
    dismiss->update();
    emit geometryChanged();
}

QRegion MessageBubble::hitRegion() const
{
    // A bubble on its way out takes no clicks.
    if (isHidden() || !model.statusMessage()) {
        return {};
    }
    // A clickable bubble takes its side margins as well; otherwise clicks beside the card are left
    // out of the region.
    return isClickable() ? QRegion(rect()) : QRegion(card.toAlignedRect());
}

// Unlike hitRegion(), this keeps the card during the fade-out, because it is still being drawn
// then.
QPainterPath MessageBubble::visibleShape() const
{
    QPainterPath path;
    if (!isHidden()) {
        const double radius = theme().size().borderRadius.medium;
        path.addRoundedRect(card, radius, radius);
    }
    return path;
}

void MessageBubble::paintEvent(QPaintEvent *)
{
    const Theme &t = theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(presence());
    const double radius = t.size().borderRadius.medium;
    const double thin = t.size().borderWidth.thin;
    painter.setPen(Qt::NoPen);
    painter.setBrush(t.bgColor.default_.toQColor());
    painter.drawRoundedRect(card, radius, radius);

    if (!iconBox.isNull()) {
        HUI::paintSymbol(
            painter, iconBox, iconName(type), t.typography().bodyLarge().size, iconColor(type));
    }
    painter.save();
    // Keeps text inside a column that was narrowed, with one extra unit at the right and bottom
    // for glyph edges. The save and restore around it stop the clip from cutting the outline.
    painter.setClipRect(column.adjusted(0, 0, 1, 1));
    if (isLinkMessage()) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        const QFont first = t.typography().bodyMedium().font();
        painter.setFont(first);
        painter.setPen(t.fgColor.default_.toQColor());
        painter.drawText(firstLine.translated(column.topLeft()), Qt::TextWordWrap, lines.value(0));
        // A non-null link proves that refresh() found a second line, which makes lines[1] valid.
        if (!link.isNull()) {
            painter.setFont(linkFont(t));
            painter.setPen(linkBlue);
            painter.drawText(link, Qt::TextWordWrap, lines[1]);
        }
    } else {
        MessageWithHotkeys::paint(
            painter, column.topLeft(), rows, t, defaultTextColor().toQColor());
    }
    painter.restore();

    // A pen is centred on its path, so insetting by half its width keeps the whole stroke inside
    // the card: a width of 1 insets by 0.5. It is drawn last to lie on top of the fill.
    const QRectF outline = card.adjusted(thin / 2, thin / 2, -thin / 2, -thin / 2);
    QPen pen(outlineColor(type), thin);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, radius, radius);
}

// The early returns leave the event accepted, so an unused press does not go on to the parent
// widget.
void MessageBubble::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (!model.statusMessage()) {
        return;
    }
    if (isClickable()) {
        // An action runs on the press itself, so a clickable bubble cannot be used to drag the
        // window.
        model.activateMessage();
    } else if (QWindow *handle = window()->windowHandle(); handle && handle->isVisible()) {
        handle->startSystemMove();
    }
}

QString MessageBubble::toolTipAt(const QPointF &pos) const
{
    // The link is tested first because it lies inside the bubble, whose own tip would otherwise
    // win.
    if (!link.isNull() && link.contains(pos)) {
        return QStringLiteral("Click to open System Settings");
    }
    return isClickable() ? QStringLiteral("Click to open settings") : QString();
}

bool MessageBubble::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const QString tip = toolTipAt(help->pos()); !tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, this);
        } else {
            QToolTip::hideText();
            // An ignored help event lets Qt offer the tooltip request to the parent widget.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void MessageBubble::themeChanged()
{
    // Fonts and spacing come from the theme, so the rectangles must be measured again, not just
    // repainted.
    refresh();
}
