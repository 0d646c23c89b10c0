#include "app/omnibar/AIResultView.h"

#include "app/omnibar/OmnibarNotifications.h"
#include "app/omnibar/OmnibarViewModel.h"
#include "app/widgets/CustomSpinner.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/Textarea.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The answer: plain text the pointer can select without taking the focus, so the view keeps
// the keys.
class AnswerLabel
    : public QLabel
    , public HUI::ThemeClient
{
public:
    explicit AnswerLabel(QWidget *parent = nullptr) : QLabel(parent), ThemeClient(this)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFocusPolicy(Qt::NoFocus);
        themeChanged();
    }

protected:
    void themeChanged() override
    {
        setFont(HUI::tokenForSize(theme(), HUI::TextSize::medium).font());
        QPalette p = palette();
        p.setColor(QPalette::WindowText, theme().fgColor.default_.toQColor());
        p.setColor(QPalette::Highlight, theme().selection.bgColor.toQColor());
        p.setColor(QPalette::HighlightedText, theme().fgColor.default_.toQColor());
        setPalette(p);
    }
};

// The body band's inset fill.
class InsetBand
    : public QWidget
    , public HUI::ThemeClient
{
public:
    InsetBand() : ThemeClient(this) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), theme().bgColor.inset.toQColor());
    }
};

QString keyText(const QKeyEvent &event)
{
    QStringList parts;
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (mods & Qt::ControlModifier) {
        parts << QStringLiteral("Ctrl");
    }
    if (mods & Qt::AltModifier) {
        parts << QStringLiteral("Alt");
    }
    if (mods & Qt::ShiftModifier) {
        parts << QStringLiteral("Shift");
    }
    switch (event.key()) {
    case Qt::Key_Escape:
        parts << QStringLiteral("Escape");
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        parts << QStringLiteral("Return");
        break;
    case Qt::Key_C:
        parts << QStringLiteral("C");
        break;
    default:
        parts << (event.text().isEmpty() ? QStringLiteral("key %1").arg(event.key())
                                         : QStringLiteral("character"));
    }
    return parts.join(u'+');
}

} // namespace

AIResultView::AIResultView(OmnibarViewModel &viewModel, QWidget *parent)
    : QWidget(parent), ThemeClient(this), model(viewModel)
{
    setObjectName(QStringLiteral("AIResultView"));
    setFocusPolicy(Qt::StrongFocus);
    // The focus stays here and the keys act on the answer: a document to a screen reader, not
    // an unnamed filler.
    HUI::setAccessibleRole(this, QAccessible::Document);
    setAccessibleName(tr("AI result"));
    const Theme &t = theme();
    const auto &spacing = t.spacing();
    const int width = qRound(t.size().overlay.width.large);
    setFixedWidth(width);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(int(spacing.small));
    header->setContentsMargins(
        int(spacing.large), int(spacing.large), int(spacing.large), int(spacing.medium));
    auto *backButton = new HUI::IconButton(
        QStringLiteral("arrow.left"), tr("Back to omnibar"), [this] { model.dismissAIResult(); });
    backButton->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
    back = backButton;
    header->addWidget(back);
    emoji = new HUI::Text;
    emoji->size(HUI::TextSize::titleMedium);
    header->addWidget(emoji);
    name = new HUI::Text;
    name->size(HUI::TextSize::titleSmall);
    header->addWidget(name);
    header->addStretch(1);
    column->addLayout(header);

    bodyBand = new InsetBand;
    bodyBand->setFixedSize(width, qRound(t.size().overlay.height.small));
    bodyLayout = new QVBoxLayout(bodyBand);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    column->addWidget(bodyBand);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(
        int(spacing.large), int(spacing.medium), int(spacing.large), int(spacing.medium));
    auto *hint = new QHBoxLayout;
    hint->setSpacing(int(spacing.xxsmall));
    auto *sparkles = new HUI::Icon(QStringLiteral("sparkles"));
    sparkles->size(HUI::IconSize::small).color(HUI::Icon::ColorToken::muted);
    hint->addWidget(sparkles);
    auto *quick = new HUI::Text(tr("Quick AI"));
    quick->size(HUI::TextSize::caption).variant(HUI::TextVariant::muted);
    hint->addWidget(quick);
    footer->addLayout(hint);
    footer->addStretch(1);

    run = new HUI::Button(tr("Run Shortcut"), [this] { model.executeWithManualInput(); });
    run->size(HUI::ButtonSize::small).keybindingHint(QStringLiteral("Mod+Enter"));
    footer->addWidget(run);

    group = new QWidget;
    auto *buttons = new QHBoxLayout(group);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(int(spacing.small));
    copy = new HUI::Button(tr("Copy"), [this] { model.copyAIResult(); });
    copy->size(HUI::ButtonSize::small).keybindingHint(QStringLiteral("Mod+Enter"));
    replace = new HUI::Button(tr("Replace selection"), [this] { model.pasteAIResult(); });
    replace->size(HUI::ButtonSize::small).keybindingHint(QStringLiteral("Enter"));
    // The keys act on the view, which has the focus first; Tab goes on to the buttons, whose
    // Return presses them, while the view's other keys still reach it from there.
    for (HUI::Button *button : {copy, replace}) {
        buttons->addWidget(button);
    }
    footer->addWidget(group);
    column->addLayout(footer);

    connect(&model, &OmnibarViewModel::aiStateChanged, this, &AIResultView::refresh);
    connect(&model, &OmnibarViewModel::needsManualTextInputChanged, this, &AIResultView::refresh);
    connect(&model, &OmnibarViewModel::manualInputTextChanged, this, &AIResultView::refreshFooter);
    refresh();
}

AIResultView::State AIResultView::stateOf(const OmnibarViewModel &model)
{
    if (model.needsManualTextInput()) {
        return State::manualInput;
    }
    if (model.aiResultLoading()) {
        return State::loading;
    }
    if (model.aiErrorAction()) {
        return State::errorWithAction;
    }
    return State::result;
}

void AIResultView::refresh()
{
    emoji->setText(model.currentAIShortcutEmoji());
    name->setText(model.currentAIShortcutName());
    const State next = stateOf(model);
    if (!built || next != shown) {
        shown = next;
        built = true;
        rebuildBody();
    } else if (shown == State::result && answer) {
        answer->setText(model.aiResultText());
    } else if (shown == State::errorWithAction && errorText) {
        errorText->setText(model.aiResultText());
    }
    refreshFooter();
}

void AIResultView::refreshFooter()
{
    const bool manual = shown == State::manualInput;
    run->setVisible(manual);
    run->setEnabled(!model.manualInputText().trimmed().isEmpty());
    // While loading the group keeps its place, invisible; in the input state Run takes it.
    QSizePolicy keep = group->sizePolicy();
    keep.setRetainSizeWhenHidden(!manual);
    group->setSizePolicy(keep);
    group->setVisible(!manual && !model.aiResultLoading());
    // Pasting an error would replace the user's selection with the message.
    replace->setEnabled(
        !model.aiResultLoading() && !model.aiResultIsError() && !model.aiResultText().isEmpty());
    copy->setEnabled(!model.aiResultLoading() && !model.aiResultText().isEmpty());
}

void AIResultView::rebuildBody()
{
    const bool hadFocus = body && body->isAncestorOf(QApplication::focusWidget());
    if (body) {
        // Not deleted at once: the press that changed the state may be running in it.
        body->hide();
        body->deleteLater();
    }
    textarea = nullptr;
    answer = nullptr;
    errorText = nullptr;
    switch (shown) {
    case State::manualInput:
        body = manualBody();
        break;
    case State::loading:
        body = loadingBody();
        break;
    case State::errorWithAction:
        body = errorBody();
        break;
    case State::result:
        body = resultBody();
        break;
    }
    bodyLayout->addWidget(body);
    body->show();
    if (hadFocus || (isVisible() && shown == State::manualInput)) {
        takeFocus();
    }
}

QWidget *AIResultView::manualBody()
{
    const auto &spacing = theme().spacing();
    auto *box = new QWidget;
    auto *stack = new QVBoxLayout(box);
    stack->setSpacing(int(spacing.small));
    stack->setContentsMargins(
        int(spacing.large), int(spacing.small), int(spacing.large), int(spacing.small));
    auto *prompt = new HUI::Text(tr("No text was selected. Enter text below:"));
    prompt->size(HUI::TextSize::small).variant(HUI::TextVariant::muted);
    stack->addWidget(prompt);
    HUI::Binding<QString> text([this] { return model.manualInputText(); },
        [this](const QString &value) { model.setManualInputText(value); });
    textarea = new HUI::Textarea(tr("Type or paste text here..."), text);
    textarea->block().minHeight(100).autoFocus();
    textarea->editor()->installEventFilter(this);
    connect(&model, &OmnibarViewModel::manualInputTextChanged, textarea,
        [text] { text.notifyChanged(); });
    stack->addWidget(textarea);
    stack->addStretch(1);
    return box;
}

QWidget *AIResultView::loadingBody()
{
    const Theme &t = theme();
    auto *box = new QWidget;
    auto *stack = new QVBoxLayout(box);
    stack->setSpacing(int(t.spacing().small));
    stack->addStretch(1);
    auto *spinner = new CustomSpinner(t.bgColor.accent.emphasis.toQColor());
    const int side = qRound(t.size().spinner.size.small);
    spinner->setFixedSize(side, side);
    stack->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *label = new HUI::Text(tr("Processing..."));
    label->size(HUI::TextSize::medium).variant(HUI::TextVariant::muted);
    stack->addWidget(label, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    return box;
}

QWidget *AIResultView::errorBody()
{
    const Theme &t = theme();
    const auto &spacing = t.spacing();
    auto *box = new QWidget;
    auto *stack = new QVBoxLayout(box);
    stack->setSpacing(int(spacing.medium));
    const int pad = int(spacing.large);
    stack->setContentsMargins(pad, pad, pad, pad);
    stack->addStretch(1);
    auto *icon = new HUI::Icon(QStringLiteral("exclamationmark.triangle.fill"));
    icon->pixelSize(32).color(HUI::Icon::ColorToken::attention);
    stack->addWidget(icon, 0, Qt::AlignHCenter);
    errorText = new HUI::Text(model.aiResultText());
    errorText->size(HUI::TextSize::medium)
        .multiline()
        .multilineTextAlignment(HUI::TextAlignment::center);
    stack->addWidget(errorText);
    auto *open = new HUI::Button(tr("Open Settings"), [this] {
        if (const auto action = model.aiErrorAction()) {
            action();
        }
        model.dismissAIResult();
    });
    open->variant(HUI::ButtonVariant::primary).size(HUI::ButtonSize::medium);
    stack->addWidget(open, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    return box;
}

QWidget *AIResultView::resultBody()
{
    const auto &spacing = theme().spacing();
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(inner);
    stack->setContentsMargins(
        int(spacing.large), int(spacing.small), int(spacing.large), int(spacing.small));
    answer = new AnswerLabel;
    answer->setText(model.aiResultText());
    stack->addWidget(answer);
    stack->addStretch(1);
    scroll->setWidget(inner);
    // setWidget fills the widget with the palette's window colour; the band's inset shows instead.
    inner->setAutoFillBackground(false);
    return scroll;
}

QList<QWidget *> AIResultView::tabStops() const
{
    // The body is rebuilt for each state, after the header and the footer were made, so the
    // window's focus chain holds its controls last: the order here is the one they are read in.
    QList<QWidget *> stops;
    const auto add = [&stops](QWidget *w) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible()
            && w->isEnabled()) {
            stops << w;
        }
    };
    add(const_cast<AIResultView *>(this));
    add(back);
    if (body) {
        for (QWidget *w : body->findChildren<QWidget *>()) {
            add(w);
        }
    }
    for (QWidget *w : {static_cast<QWidget *>(run), static_cast<QWidget *>(copy),
             static_cast<QWidget *>(replace)}) {
        add(w);
    }
    return stops;
}

bool AIResultView::focusNextPrevChild(bool next)
{
    const QList<QWidget *> stops = tabStops();
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    if (at < 0 || stops.size() < 2) {
        return QWidget::focusNextPrevChild(next);
    }
    // The view is all the omnibar shows: the order comes round, as the window's would.
    const qsizetype to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void AIResultView::takeFocus()
{
    if (textarea) {
        textarea->editor()->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
}

bool AIResultView::handleKey(QKeyEvent *event)
{
    Log::line(QStringLiteral("🔵 AI RESULT: onKeyPress received - key: ") + keyText(*event));
    const bool manual = shown == State::manualInput;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        Log::line(QStringLiteral("🔵 AI RESULT: ESC - dismissing"));
        model.dismissAIResult();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl) {
        if (manual) {
            Log::line(QStringLiteral("🔵 AI RESULT: Ctrl+Return - running with the typed input"));
            model.executeWithManualInput();
        } else {
            Log::line(QStringLiteral("🔵 AI RESULT: Ctrl+Return - copying"));
            model.copyAIResult();
        }
        return true;
    }
    if (manual) {
        return false;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Log::line(QStringLiteral("🔵 AI RESULT: Return - replacing the selection"));
        model.pasteAIResult();
        return true;
    }
    if (key == Qt::Key_C && ctrl) {
        Log::line(QStringLiteral("🔵 AI RESULT: Ctrl+C - copying"));
        model.copyAIResult();
        return true;
    }
    return false;
}

void AIResultView::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AIResultView::eventFilter(QObject *watched, QEvent *event)
{
    // The input area keeps its own keys except Ctrl+Return and Escape, which belong to the view.
    if (textarea && watched == textarea->editor()
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool ours = key->key() == Qt::Key_Escape
            || ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && (key->modifiers() & Qt::ControlModifier));
        if (ours) {
            if (event->type() == QEvent::KeyPress) {
                handleKey(key);
            }
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
