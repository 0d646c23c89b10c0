/*
 * Builds a clickable card from an icon and two texts, and paints its own rounded box behind them.
 * The base class turns a press anywhere on the card into a call of open, which hands the address
 * to the desktop. Hovering changes only the fill that background picks for the next paint.
 */
#include "app/settings/DiscordCommunityCard.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Text.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

DiscordCommunityCard::DiscordCommunityCard(const QString &discordURL, QWidget *parent)
    : Pressable([this] { open(); }, parent), address(discordURL)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Need help? Join our Discord community"));
    const auto &spacing = theme().spacing();
    auto *column = new QVBoxLayout(this);
    const int margin = int(spacing.small);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(int(spacing.xsmall));
    auto *header = new QHBoxLayout;
    header->setSpacing(int(spacing.xsmall));
    auto *icon = HUI::Icon::accent(QStringLiteral("bubble.left.and.bubble.right.fill"));
    icon->pixelSize(14);
    header->addWidget(icon);
    auto *title = new HUI::Text(QStringLiteral("Need help?"));
    title->size(HUI::TextSize::small).weight(FontWeight::semibold);
    header->addWidget(title, 1);
    column->addLayout(header);
    auto *line = new HUI::Text(QStringLiteral("Join our Discord community"));
    line->size(HUI::TextSize::small).variant(HUI::TextVariant::muted);
    // This runs after the last child is added, because a child added later would keep the mouse
    // events for itself.
    column->addWidget(line);
    // The texts are only a picture: the whole card takes the pointer.
    for (QWidget *child : findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

Color DiscordCommunityCard::background() const
{
    return isHovered() ? theme().bgColor.muted : theme().bgColor.inset;
}

void DiscordCommunityCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = theme().size().borderRadius.medium;
    const double line = theme().size().borderWidth.thin;
    const QRectF shape = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(theme().borderColor.default_.toQColor(), line));
    painter.setBrush(background().toQColor());
    painter.drawRoundedRect(shape, radius, radius);
    paintFocusRing(painter, rect(), radius);
}

void DiscordCommunityCard::open() const
{
    const QUrl url(address, QUrl::StrictMode);
    // A bare host name parses as a valid relative URL with an empty scheme, so validity alone is
    // not enough and the scheme is compared too.
    if (url.isValid()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))) {
        QDesktopServices::openUrl(url);
    }
}
