#include "app/settings/SnippetCard.h"

#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/ToggleSwitch.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr double disabledOpacity = 0.5;

// The voice trigger on a muted pill.
class TriggerChip
    : public QWidget
    , public HUI::ThemeClient
{
public:
    TriggerChip(QWidget *parent = nullptr) : QWidget(parent), ThemeClient(this) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme().bgColor.muted.toQColor());
        const double radius = theme().size().borderRadius.small;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

} // namespace

SnippetCard::SnippetCard(TextSnippet snippet, std::function<void()> onEdit,
    std::function<void()> onToggle, std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , shown(std::move(snippet))
    , onEdit(std::move(onEdit))
    , onToggle(std::move(onToggle))
    , onDelete(std::move(onDelete))
    , enabled([this] { return shown.isEnabled; },
          // The store flips the state; the card shows it when the store announces it.
          [this](const bool &) { this->onToggle(); })
{
    const auto &spacing = theme().spacing();
    const int medium = int(spacing.medium);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(medium, medium, medium, medium);
    column->setSpacing(int(spacing.small));

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(int(spacing.small));
    auto *title = new QWidget;
    auto *titleLine = new QHBoxLayout(title);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(int(spacing.small));
    nameLabel = new HUI::Text;
    nameLabel->size(HUI::TextSize::medium).weight(FontWeight::semibold);
    titleLine->addWidget(nameLabel);
    chip = new TriggerChip;
    auto *chipLine = new QHBoxLayout(chip);
    chipLine->setContentsMargins(int(spacing.xsmall), 2, int(spacing.xsmall), 2);
    chipLine->setSpacing(int(spacing.xxsmall));
    auto *wave = HUI::Icon::muted(QStringLiteral("waveform"));
    wave->pixelSize(10);
    chipLine->addWidget(wave);
    chipLabel = new HUI::Text;
    chipLabel->size(HUI::TextSize::small).variant(HUI::TextVariant::muted);
    chipLine->addWidget(chipLabel);
    titleLine->addWidget(chip);
    titleFade = new QGraphicsOpacityEffect(title);
    title->setGraphicsEffect(titleFade);
    titleRow->addWidget(title);
    titleRow->addStretch(1);

    actionRow = new QWidget;
    auto *actionLine = new QHBoxLayout(actionRow);
    actionLine->setContentsMargins(0, 0, 0, 0);
    actionLine->setSpacing(int(spacing.xsmall));
    edit = new HUI::IconButton(
        QStringLiteral("pencil"), QStringLiteral("Edit snippet"), [this] { this->onEdit(); });
    edit->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
    remove = new HUI::IconButton(
        QStringLiteral("trash"), QStringLiteral("Delete snippet"), [this] { confirmDelete(); });
    remove->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
    toggle = new HUI::ToggleSwitch(enabled);
    toggle->size(HUI::ToggleSwitchSize::small);
    actionLine->addWidget(edit);
    actionLine->addWidget(remove);
    actionLine->addWidget(toggle);
    // Hidden actions keep their room, so the title row never jumps under the pointer.
    QSizePolicy keep = actionRow->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    actionRow->setSizePolicy(keep);
    actionRow->setVisible(false);
    actionsFade = new QGraphicsOpacityEffect(actionRow);
    actionsFade->setOpacity(0);
    actionRow->setGraphicsEffect(actionsFade);
    hoverFade = new QVariantAnimation(this);
    hoverFade->setDuration(hoverFadeMs);
    hoverFade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(hoverFade, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { showLevel(value.toDouble()); });
    titleRow->addWidget(actionRow);
    column->addLayout(titleRow);

    previewLabel = new HUI::Text;
    previewLabel->size(HUI::TextSize::small).variant(HUI::TextVariant::muted).lineLimit(2);
    previewFade = new QGraphicsOpacityEffect(previewLabel);
    previewLabel->setGraphicsEffect(previewFade);
    column->addWidget(previewLabel);

    // The card is a Tab stop so the keyboard can reach the actions it reveals.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    connect(qApp, &QApplication::focusChanged, this, [this] { refreshActions(); });
    refresh();
}

SnippetCard::~SnippetCard()
{
    if (question) {
        question->deleteLater();
    }
}

HUI::ConfirmationDialog *SnippetCard::deleteQuestion() const
{
    return question;
}

QString SnippetCard::deleteMessage(const QString &name)
{
    return QStringLiteral("This will permanently delete the snippet \"") + name
        + QStringLiteral("\". This action cannot be undone.");
}

void SnippetCard::setSnippet(const TextSnippet &snippet)
{
    shown = snippet;
    refresh();
}

bool SnippetCard::actionsShown() const
{
    return wanted;
}

void SnippetCard::confirmDelete()
{
    if (asking) {
        return;
    }
    asking = true;
    HUI::Binding<bool> presented(false);
    // Over the whole window: a dialog fitted into the card would be a clipped strip.
    QWidget *host = HUI::PortalContainerView::nearest(this);
    if (!host) {
        host = window();
    }
    auto *dialog = HUI::ConfirmationDialog::withMessage(
        presented, QStringLiteral("Delete Snippet?"), deleteMessage(shown.name), host);
    question = dialog;
    dialog->setObjectName(QStringLiteral("deleteSnippet"));
    QPointer<SnippetCard> self(this);
    dialog->confirmButtonContent(QStringLiteral("Delete"))
        .confirmButtonType(HUI::ConfirmationDialog::ConfirmButtonType::danger)
        .onClose([self, dialog](HUI::ConfirmationDialog::ConfirmationCloseGesture gesture) {
            dialog->deleteLater();
            if (!self) {
                return;
            }
            self->asking = false;
            if (gesture == HUI::ConfirmationDialog::ConfirmationCloseGesture::confirm) {
                // May delete this card: nothing after it touches the card.
                self->onDelete();
            }
        });
    presented.set(true);
}

void SnippetCard::refresh()
{
    nameLabel->setText(shown.name);
    chipLabel->setText(shown.voiceTrigger);
    chip->setVisible(shown.hasVoiceTrigger());
    previewLabel->setText(shown.expansionText);
    const double opacity = shown.isEnabled ? 1.0 : disabledOpacity;
    titleFade->setOpacity(opacity);
    previewFade->setOpacity(opacity);
    enabled.notifyChanged();
    refreshActions();
    update();
}

void SnippetCard::refreshActions()
{
    const QWidget *focused = QApplication::focusWidget();
    const bool focusInside = focused && (focused == this || isAncestorOf(focused));
    const bool want = hovering || focusInside;
    if (want == wanted) {
        return;
    }
    wanted = want;
    // A fading-out row lets clicks through to what lies under it.
    actionRow->setAttribute(Qt::WA_TransparentForMouseEvents, !want);
    // Shown at once, so Tab from the focused card reaches the buttons.
    if (want) {
        actionRow->setVisible(true);
    }
    hoverFade->stop();
    const double target = want ? 1.0 : 0.0;
    if (HUI::reduceMotion() || HUI::animationsFrozen() || !isVisible()) {
        showLevel(target);
        return;
    }
    hoverFade->setStartValue(level);
    hoverFade->setEndValue(target);
    hoverFade->setDuration(int(hoverFadeMs * std::abs(target - level)));
    hoverFade->start();
}

void SnippetCard::showLevel(double value)
{
    level = value;
    actionsFade->setOpacity(value);
    actionRow->setVisible(value > 0 || wanted);
    update();
}

void SnippetCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &size = theme().size();
    const double line = size.borderWidth.thin;
    const double radius = size.borderRadius.medium;
    const QRectF shape = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QColor fill = theme().bgColor.inset.toQColor();
    fill.setAlphaF(fill.alphaF() * (0.8 + 0.2 * level));
    painter.setBrush(fill);
    painter.setPen(QPen(
        (shown.isEnabled ? theme().borderColor.default_ : theme().borderColor.muted).toQColor(),
        line));
    painter.drawRoundedRect(shape, radius, radius);
}

void SnippetCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    hovering = true;
    refreshActions();
}

void SnippetCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    hovering = false;
    refreshActions();
}
