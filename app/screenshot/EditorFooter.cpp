#include "app/screenshot/EditorFooter.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/Spacing.h"
#include "app/screenshot/DragOverlayView.h"
#include "app/screenshot/ScreenshotSession.h"

#include <QHBoxLayout>

QString EditorFooter::zoomPercentText(qreal value)
{
    return QString::number(int(value * 100 + 1e-9)) + QLatin1Char('%');
}

EditorFooter::EditorFooter(ScreenshotSession &owner, QWidget *parent)
    : QWidget(parent), session(&owner)
{
    setObjectName(QStringLiteral("EditorFooter"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(int(Spacing::medium), 0, int(Spacing::medium), 0);
    zoom = new HUI::Text(zoomPercentText(owner.zoomLevel()), this);
    zoom->size(HUI::TextSize::bodySmall)
        .weight(FontWeight::medium)
        .variant(HUI::TextVariant::muted);
    row->addWidget(zoom);
    row->addStretch(1);
    QPointer<ScreenshotSession> s(&owner);
    copy = new HUI::Button(QStringLiteral("Copy"), [s] {
        if (s) {
            s->copyToClipboard();
        }
    });
    copy->size(HUI::ButtonSize::small).keybindingHint(QStringLiteral("Mod+Shift+C"));
    copy->setAccessibleName(QStringLiteral("Copy"));
    row->addWidget(copy);

    // Not in the row: it stays in the middle whatever the sides hold.
    drag = new HUI::Button(
        QStringLiteral("Drag me"), [] {}, this);
    drag->size(HUI::ButtonSize::small)
        .leadingVisual(QStringLiteral("line.3.horizontal"))
        .trailingVisual(QStringLiteral("line.3.horizontal"));
    drag->setFocusPolicy(Qt::NoFocus);
    // A handle the pointer drags the picture out by; a click does nothing, so to a screen
    // reader it is the label it shows (Copy is the keyboard's way out).
    HUI::setAccessibleRole(drag, QAccessible::StaticText);

    overlay = new DragOverlayView(this);
    overlay->setManager(&owner);
    overlay->raise();

    connect(&owner, &ScreenshotSession::zoomLevelChanged, this,
        [this] { zoom->setText(zoomPercentText(session ? session->zoomLevel() : 1)); });
}

void EditorFooter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize hint = drag->sizeHint();
    drag->setGeometry(
        QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
    overlay->setGeometry(rect());
    overlay->raise();
}
