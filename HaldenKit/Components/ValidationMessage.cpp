#include "HaldenKit/Components/ValidationMessage.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>

namespace HUI {

ValidationMessage::ValidationMessage(
    const QString &text, Status status, bool wraps, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , statusCase(status)
    , iconView(new Icon(status == Status::success ? QStringLiteral("checkmark.circle.fill")
                                                  : QStringLiteral("exclamationmark.circle.fill")))
    , textView(new Text(text))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(theme().spacing().xxsmall));
    row->addWidget(iconView, 0, Qt::AlignTop);
    row->addWidget(textView, 1);
    textView->size(TextSize::bodySmall);
    if (wraps) {
        textView->lineLimit(std::nullopt);
    }
    restyle();
}

void ValidationMessage::themeChanged()
{
    restyle();
}

void ValidationMessage::restyle()
{
    const Color colour
        = statusCase == Status::success ? theme().fgColor.success : theme().fgColor.danger;
    iconView->foregroundColor(colour);
    textView->foregroundColor(colour);
}

} // namespace HUI
