#include "app/editpopup/EditPopupView.h"

#include "app/editpopup/EditPopupViewModel.h"
#include "app/shortcuts/AIShortcutManager.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/ActionList.h"
#include "HaldenKit/Components/ActionListItem.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Flash.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/Spinner.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The 1 px rule between the popup's parts, in borderColor.muted.
class MutedRule
    : public QWidget
    , public HUI::ThemeClient
{
public:
    MutedRule() : ThemeClient(this) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), theme().borderColor.muted.toQColor());
    }
};

// The answer: plain text the pointer can select (and copy) without taking the focus.
class AnswerText
    : public QLabel
    , public HUI::ThemeClient
{
public:
    explicit AnswerText(const QString &text) : QLabel(text), ThemeClient(this)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        themeChanged();
    }

protected:
    void themeChanged() override
    {
        const auto token = HUI::tokenForSize(theme(), HUI::TextSize::bodyMedium);
        setFont(token.font());
        QPalette p = palette();
        p.setColor(QPalette::WindowText, theme().fgColor.default_.toQColor());
        p.setColor(QPalette::Text, theme().fgColor.default_.toQColor());
        setPalette(p);
    }
};

} // namespace

EditPopupView::EditPopupView(
    EditPopupViewModel &viewModel, ShortcutSource shortcuts, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , model(viewModel)
    , shortcutSource(std::move(shortcuts))
    , column(new QVBoxLayout(this))
{
    if (!shortcutSource) {
        shortcutSource = [] { return AIShortcutManager::shared().shortcuts(); };
    }
    setFixedWidth(popupWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    // A card of its own over the text, which Ctrl+Tab from the text enters: a dialog to a
    // screen reader, named as nothing in it names it.
    HUI::setAccessibleRole(this, QAccessible::Dialog);
    setAccessibleName(tr("Edit with AI"));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(&model, &EditPopupViewModel::stateChanged, this, [this] { rebuild(); });
    rebuild();
}

QSize EditPopupView::sizeHint() const
{
    // Wrapped texts (the error) need the height for the fixed width, not their one-line hint.
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(popupWidth)
                                                   : column->totalSizeHint().height();
    return {popupWidth, height};
}

void EditPopupView::showEvent(QShowEvent *event)
{
    // The shortcut store is not observed: a showing draws its list afresh.
    shownCase = -1;
    rebuild();
    QWidget::showEvent(event);
}

void EditPopupView::rebuild()
{
    using Case = EditPopupState::Case;
    const Case kind = model.state().kind;
    const bool input = kind == Case::idle || kind == Case::recording;
    // Idle and recording share a layout: only the microphone changes, the field keeps its caret.
    if (input && shownCase == int(Case::idle) && content) {
        placeMicrophone();
        return;
    }
    if (content) {
        // Not deleted at once: the press that changed the state may be running in it.
        content->hide();
        content->deleteLater();
    }
    field = nullptr;
    mic = nullptr;
    shownCase = input ? int(Case::idle) : int(kind);
    switch (kind) {
    case Case::idle:
    case Case::recording:
        content = inputLayout();
        break;
    case Case::processing:
        content = processingLayout();
        break;
    case Case::result:
        content = resultLayout();
        break;
    case Case::error:
        content = errorLayout();
        break;
    }
    column->addWidget(content);
    content->show();
    updateGeometry();
    resize(sizeHint());
}

void EditPopupView::placeMicrophone()
{
    const bool recording = model.state().kind == EditPopupState::Case::recording;
    if (mic) {
        if (mic->objectName()
            == (recording ? QStringLiteral("stop") : QStringLiteral("microphone"))) {
            return;
        }
        mic->hide();
        mic->deleteLater();
    }
    mic = recording ? new HUI::IconButton(QStringLiteral("stop.fill"), tr("Stop recording"),
              [this] { model.stopVoiceInstruction(); })
                    : new HUI::IconButton(QStringLiteral("mic.fill"), tr("Start voice instruction"),
                        [this] { model.startVoiceInstruction(); });
    mic->variant(recording ? HUI::ButtonVariant::danger : HUI::ButtonVariant::default_)
        .size(HUI::ButtonSize::small);
    mic->setObjectName(recording ? QStringLiteral("stop") : QStringLiteral("microphone"));
    inputRow->addWidget(mic);
}

QWidget *EditPopupView::inputLayout()
{
    auto *box = new QWidget;
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    const auto &spacing = theme().spacing();

    auto *row = new QHBoxLayout;
    row->setSpacing(int(spacing.small));
    row->setContentsMargins(
        int(spacing.medium), int(spacing.small), int(spacing.medium), int(spacing.small));
    HUI::Binding<QString> text([this] { return model.promptText(); },
        [this](const QString &value) { model.setPromptText(value); });
    field = new HUI::TextInput(tr("Edit instruction..."), text);
    field->size(HUI::TextInputSize::small).block();
    connect(field->editor(), &QLineEdit::returnPressed, this, [this] { model.submit(); });
    connect(
        &model, &EditPopupViewModel::promptTextChanged, field, [text] { text.notifyChanged(); });
    row->addWidget(field, 1);
    inputRow = row;
    placeMicrophone();
    stack->addLayout(row);
    stack->addWidget(new MutedRule);

    auto *list = new HUI::ActionList;
    for (const AIShortcut &shortcut : shortcutSource()) {
        auto *item = new HUI::ActionListItem(shortcut.name);
        item->size(HUI::ActionListItemSize::small).onSelect([this, shortcut] {
            model.applyShortcut(shortcut);
        });
        item->setObjectName(shortcut.id.toString(QUuid::WithoutBraces));
        list->addItem(item);
    }
    stack->addWidget(list);
    return box;
}

QWidget *EditPopupView::processingLayout()
{
    auto *box = new QWidget;
    const auto &spacing = theme().spacing();
    auto *row = new QHBoxLayout(box);
    row->setSpacing(int(spacing.small));
    row->setContentsMargins(
        int(spacing.medium), int(spacing.medium), int(spacing.medium), int(spacing.medium));
    auto *spinner = new HUI::Spinner;
    spinner->size(HUI::SpinnerSize::small);
    row->addWidget(spinner);
    auto *label = new HUI::Text(tr("Processing..."));
    label->size(HUI::TextSize::bodyMedium).variant(HUI::TextVariant::muted);
    row->addWidget(label);
    row->addStretch(1);
    auto *cancel
        = new HUI::IconButton(QStringLiteral("xmark"), tr("Cancel"), [this] { model.cancel(); });
    cancel->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
    cancel->setObjectName(QStringLiteral("cancel"));
    row->addWidget(cancel);
    return box;
}

QWidget *EditPopupView::resultLayout()
{
    auto *box = new QWidget;
    const auto &spacing = theme().spacing();
    auto *stack = new QVBoxLayout(box);
    stack->setSpacing(int(spacing.small));
    const int pad = int(spacing.medium);
    stack->setContentsMargins(pad, pad, pad, pad);

    auto *answer = new AnswerText(model.state().text);
    answer->setObjectName(QStringLiteral("answer"));
    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setWidget(answer);
    scroller->viewport()->setAutoFillBackground(false);
    answer->setAutoFillBackground(false);
    const int textWidth = popupWidth - 2 * pad;
    scroller->setFixedWidth(textWidth);
    const int needed = answer->heightForWidth(textWidth);
    if (needed > answerMaxHeight) {
        // Room for the scroll bar beside the wrapped text.
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroller->setFixedHeight(answerMaxHeight);
    } else {
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setFixedHeight(needed);
    }
    stack->addWidget(scroller);
    stack->addWidget(new MutedRule);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(int(spacing.small));
    auto *discard = new HUI::Button(tr("Discard"), [this] { model.dropResult(); });
    discard->leadingVisual(QStringLiteral("xmark"))
        .variant(HUI::ButtonVariant::invisible)
        .size(HUI::ButtonSize::small);
    buttons->addWidget(discard);
    buttons->addStretch(1);
    auto *apply = new HUI::Button(tr("Apply"), [this] { model.applyResult(); });
    apply->leadingVisual(QStringLiteral("checkmark"))
        .variant(HUI::ButtonVariant::primary)
        .size(HUI::ButtonSize::small);
    buttons->addWidget(apply);
    stack->addLayout(buttons);
    return box;
}

QWidget *EditPopupView::errorLayout()
{
    auto *box = new QWidget;
    const auto &spacing = theme().spacing();
    auto *stack = new QVBoxLayout(box);
    stack->setSpacing(int(spacing.small));
    const int pad = int(spacing.medium);
    stack->setContentsMargins(pad, pad, pad, pad);
    auto *flash = new HUI::Flash(model.state().text);
    flash->variant(HUI::FlashVariant::danger).full();
    stack->addWidget(flash);
    auto *again = new HUI::Button(tr("Try again"), [this] { model.dropResult(); });
    again->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
    stack->addWidget(again, 0, Qt::AlignLeft);
    return box;
}

void EditPopupView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const double border = t.size().borderWidth.thin;
    const double radius = t.size().borderRadius.medium;
    const QRectF card = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    painter.fillPath(shape, t.bgColor.default_.toQColor());
    painter.setPen(QPen(t.borderColor.default_.toQColor(), border));
    painter.drawPath(shape);
}
