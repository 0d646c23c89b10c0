#include "app/settings/AttentionNotice.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>
#include <QPainter>

AttentionNotice::AttentionNotice(const QString &message, QWidget *parent)
    : QWidget(parent), ThemeClient(this)
{
    const auto &spacing = theme().spacing();
    auto *row = new QHBoxLayout(this);
    const int margin = int(spacing.small);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(int(spacing.small));
    row->addWidget(HUI::Icon::attention(QStringLiteral("info.circle")));
    label = new HUI::Text(message);
    label->size(HUI::TextSize::small).variant(HUI::TextVariant::muted).multiline();
    row->addWidget(label, 1);
}

void AttentionNotice::setMessage(const QString &message)
{
    label->setText(message);
}

QString AttentionNotice::message() const
{
    return label->text();
}

void AttentionNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme().bgColor.attention.muted.toQColor());
    const double radius = theme().size().borderRadius.medium;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
