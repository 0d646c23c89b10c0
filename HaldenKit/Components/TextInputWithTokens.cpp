/*
 * Lays out a bound token list as wrapping chips followed by a line edit, inside a scroll area
 * whose height can be capped. The bound list is the source of truth: splitting typed text, Return
 * and removing a chip write a new list to the binding, whose observer rebuilds the chips. Look
 * changes go through restyle, which sets fonts and sizes before relayout places the parts, because
 * the height is computed from the width by the flow layout. One event filter on the field, the
 * chips and the content handles the keys typed in the field, border repaints and scrolling back to
 * the field.
 */
#include "HaldenKit/Components/TextInputWithTokens.h"

#include "HaldenKit/Components/FilteredActionListItem.h"
#include "HaldenKit/Components/FlowLayout.h"
#include "HaldenKit/Components/ScrollBarStyle.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Components/TokenInputChip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace HUI {

namespace {

// The row width a token input offers its chips when nobody offers it one.
constexpr int idealRowWidth = 300;
constexpr int minimumFieldWidth = 60;

bool plainKey(const QKeyEvent *event)
{
    // Enter on the numeric keypad carries KeypadModifier, so that flag is masked out; with Shift,
    // Ctrl or Alt held the key is left to the line edit.
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

TextInputWithTokens::TextInputWithTokens(Binding<QList<Token>> tokenList, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , tokens(std::move(tokenList))
    , field(new QLineEdit)
    , scroll(new QScrollArea(this))
    , content(new QWidget)
    , flow(new FlowLayout(0, content))
{
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->installEventFilter(this);
    // Focus given to the widget lands in the field, and the policy is copied from it so that Tab
    // and clicks treat both alike.
    setFocusProxy(field);
    setFocusPolicy(field->focusPolicy());
    connect(field, &QLineEdit::textChanged, this, &TextInputWithTokens::fieldEdited);

    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the viewport's width, so chips wrap and overflow runs downwards, which
    // is why the horizontal bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    themeScrollBars(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // QScrollArea::setWidget turns auto-fill on for its widget, so it has to be switched off again
    // after that call or the content would cover the painted box.
    content->setAutoFillBackground(false);

    tokens.observe(this, [this] { rebuildChips(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    rebuildChips();
}

TextInputWithTokens &TextInputWithTokens::placeholder(const QString &text)
{
    placeholderText = text;
    field->setAccessibleName(text);
    rebuildChips();
    return *this;
}

TextInputWithTokens &TextInputWithTokens::size(TokenSize size)
{
    sizeCase = size;
    restyle();
    return *this;
}

TextInputWithTokens &TextInputWithTokens::validationStatus(TextInputValidationStatus status)
{
    statusCase = status;
    update();
    return *this;
}

TextInputWithTokens &TextInputWithTokens::block(bool block)
{
    blockWidth = block;
    setSizePolicy(block ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
    updateGeometry();
    return *this;
}

TextInputWithTokens &TextInputWithTokens::separators(const QStringList &list)
{
    separatorStrings = list;
    return *this;
}

TextInputWithTokens &TextInputWithTokens::hideRemoveButtons(bool hide)
{
    hideRemove = hide;
    restyle();
    return *this;
}

TextInputWithTokens &TextInputWithTokens::preventWrapping(bool prevent)
{
    noWrap = prevent;
    return *this;
}

TextInputWithTokens &TextInputWithTokens::maxHeight(double height)
{
    heightCap = height;
    updateGeometry();
    relayout();
    return *this;
}

TextInputWithTokens &TextInputWithTokens::leadingVisual(QWidget *visual)
{
    setVisual(leadingWidget, visual);
    return *this;
}

TextInputWithTokens &TextInputWithTokens::trailingVisual(QWidget *visual)
{
    setVisual(trailingWidget, visual);
    return *this;
}

void TextInputWithTokens::setVisual(QWidget *&slot, QWidget *visual)
{
    adoptInputVisual(this, slot, visual);
    restyle();
}

TokenInputMetrics TextInputWithTokens::metrics() const
{
    return tokenInputMetrics(theme(), sizeCase);
}

bool TextInputWithTokens::isFocused() const
{
    // A focused chip counts as well, so the accent border stays while the keyboard moves between
    // the chips and the field.
    return field->hasFocus()
        || std::any_of(chipWidgets.begin(), chipWidgets.end(),
            [](const TokenInputChip *chip) { return chip->hasFocus(); });
}

Color TextInputWithTokens::borderColor() const
{
    return textInputBorderColor(theme(), isEnabled(), statusCase, isFocused(), true);
}

void TextInputWithTokens::rebuildChips()
{
    const QList<Token> list = tokens.get();
    // Deleting a layout item leaves its widget alive: the field remains a child of the content
    // with its text, and is added again after the new chips so that it comes last.
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item;
    }
    for (TokenInputChip *chip : std::as_const(chipWidgets)) {
        // A chip may be removed from inside its own cross's click.
        chip->hide();
        chip->deleteLater();
    }
    chipWidgets.clear();
    for (const Token &token : list) {
        auto *chip = new TokenInputChip(token, content);
        chip->installEventFilter(this);
        connect(chip, &TokenInputChip::removeRequested, this, [this, chip] { removeChip(chip); });
        connect(chip, &TokenInputChip::stepRequested, this,
            [this, chip](int direction) { stepFrom(chip, direction); });
        chipWidgets.append(chip);
        flow->addWidget(chip);
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
    }
    flow->addWidget(field);
    // The placeholder belongs to an empty list; next to chips the field shows none.
    field->setPlaceholderText(list.isEmpty() ? placeholderText : QString());
    restyle();
    revealField();
}

void TextInputWithTokens::revealField()
{
    if (!heightCap || !field->hasFocus()) {
        return;
    }
    // The flow places the field when the content lays out again, after this event; a content
    // that grows taller asks again (the Resize case of eventFilter).
    QTimer::singleShot(0, this, [this] {
        // Tested again because the cap or the focus may have changed before the timer fires. With
        // this as its context, the call is dropped if the widget is destroyed first.
        if (heightCap && field->hasFocus()) {
            // The whole field, not only its caret (what ensureWidgetVisible would show).
            const QRect box = field->geometry();
            // The vertical margin reaches past both edges of the field: at y 40 with height 20 the
            // centre is 49 and the margin 11, so 38 to 60 is brought into view.
            scroll->ensureVisible(box.center().x(), box.center().y(), 0, box.height() / 2 + 1);
        }
    });
}

void TextInputWithTokens::restyle()
{
    const TokenInputMetrics m = metrics();
    const QFont font = m.font();
    flow->setItemSpacing(m.tokenSpacing);
    const int inset = int(theme().spacing().xxsmall);
    flow->setContentsMargins(inset, inset, inset, inset);
    field->setFont(font);
    field->setPalette(textEditorPalette(theme(), field->palette()));
    field->setFixedHeight(int(std::ceil(m.tokenHeight)));
    for (TokenInputChip *chip : std::as_const(chipWidgets)) {
        // A disabled input offers no remove buttons, whatever hideRemoveButtons was given, so an
        // enabled change has to come through here.
        chip->setLook(m, !hideRemove && isEnabled());
    }
    for (QWidget *visual : {leadingWidget, trailingWidget}) {
        if (visual) {
            styleInputVisual(visual, theme(), font, isEnabled());
        }
    }
    updateGeometry();
    relayout();
    update();
}

int TextInputWithTokens::areaWidth(int width) const
{
    const TokenInputMetrics m = metrics();
    const double gap = theme().spacing().xsmall;
    // Works for a width the widget does not have yet, so it uses the visuals' size hints and not
    // their geometry. Width 300, padding 8 and one visual of 16 with a gap of 4 leave 300 - 16 -
    // 20 = 264.
    double area = width - 2 * m.horizontalPadding;
    for (const QWidget *visual : {leadingWidget, trailingWidget}) {
        if (visual) {
            area -= visual->sizeHint().width() + gap;
        }
    }
    return qMax(0, int(std::floor(area)));
}

int TextInputWithTokens::areaHeight(int width) const
{
    const int needed = flow->totalHeightForWidth(width);
    // The cap limits the token area alone; the padding is added on top in heightForWidth. With
    // maxHeight(60) and a vertical padding of 6 the widget can ask for 72.
    return heightCap ? qMin(needed, int(std::ceil(*heightCap))) : needed;
}

int TextInputWithTokens::heightForWidth(int width) const
{
    return int(std::ceil(2 * metrics().verticalPadding)) + areaHeight(areaWidth(width));
}

QSize TextInputWithTokens::sizeHint() const
{
    const int inset = int(theme().spacing().xxsmall);
    // The margins come off before the cap and go back on after it, so the cap applies to the row
    // of chips alone. A flow hint of 500 with inset 2 and padding 8 gives 300 + 4 + 16 = 320.
    const int row = qMin(flow->sizeHint().width() - 2 * inset, idealRowWidth);
    int width = row + 2 * inset + int(std::ceil(2 * metrics().horizontalPadding));
    for (const QWidget *visual : {leadingWidget, trailingWidget}) {
        if (visual) {
            width += visual->sizeHint().width() + int(theme().spacing().xsmall);
        }
    }
    return {width, heightForWidth(width)};
}

QSize TextInputWithTokens::minimumSizeHint() const
{
    const int inset = int(theme().spacing().xxsmall);
    const int width
        = minimumFieldWidth + 2 * inset + int(std::ceil(2 * metrics().horizontalPadding));
    return {width, heightForWidth(width)};
}

void TextInputWithTokens::relayout()
{
    const TokenInputMetrics m = metrics();
    const auto [left, right] = placeInputVisuals(
        this, leadingWidget, trailingWidget, m.horizontalPadding, theme().spacing().xsmall);
    const int area = right - left;
    const int inset = int(theme().spacing().xxsmall);
    // The field grows with its text, from its minimum up to a row of its own.
    const QString shown = field->text().isEmpty() ? field->placeholderText() : field->text();
    const int wanted = int(std::ceil(QFontMetricsF(field->font()).horizontalAdvance(shown))) + 8;
    // With an area of 200 and an inset of 2, text 50 wide gives 58 and is raised to 60, while text
    // 400 wide is held at 196. In an area too narrow for both limits the minimum wins.
    field->setFixedWidth(qMax(minimumFieldWidth, qMin(wanted, area - 2 * inset)));
    const int top = int(std::round(m.verticalPadding));
    scroll->setGeometry(left, top, area, qMax(0, height() - 2 * top));
    // Typing can move the field onto a row of its own, and chips can wrap: the box grows with
    // them, up to maxHeight.
    if (heightForWidth(width()) != height()) {
        updateGeometry();
    }
}

void TextInputWithTokens::resizeEvent(QResizeEvent *)
{
    relayout();
}

void TextInputWithTokens::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTextInputBox(painter, QRectF(rect()), theme(), borderColor(), isEnabled());
}

void TextInputWithTokens::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Enabling changes the remove buttons and the visuals' style; a direction change needs the
    // visuals placed again.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange) {
        restyle();
    }
}

void TextInputWithTokens::themeChanged()
{
    restyle();
}

void TextInputWithTokens::mousePressEvent(QMouseEvent *event)
{
    field->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool TextInputWithTokens::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // Chips are watched too, and a focus change on one alters the border, so the whole box is
        // repainted.
        update();
        if (watched == field) {
            revealField();
        }
        break;
    case QEvent::FocusOut:
        update();
        break;
    case QEvent::Resize:
        // The content's layout moves the field after this filter: reveal it once it has.
        if (watched == content) {
            revealField();
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == content && isEnabled()) {
            field->setFocus(Qt::MouseFocusReason);
        }
        break;
    case QEvent::KeyPress: {
        if (watched != field) {
            break;
        }
        auto *key = static_cast<QKeyEvent *>(event);
        if (!plainKey(key)) {
            break;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            addTokenFromInput();
            // Consumed even if no token was added, so Return does not travel on to a parent such
            // as a dialog with a default button.
            return true;
        }
        const Qt::Key towardsChips
            = layoutDirection() == Qt::RightToLeft ? Qt::Key_Right : Qt::Key_Left;
        // With text selected, the arrow key is left to the line edit, which uses it to drop the
        // selection.
        const bool atStart = field->cursorPosition() == 0 && !field->hasSelectedText();
        if (!chipWidgets.isEmpty()
            && ((key->key() == towardsChips && atStart)
                || (key->key() == Qt::Key_Backspace && field->text().isEmpty()))) {
            focusChip(chipWidgets.size() - 1);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TextInputWithTokens::fieldEdited(const QString &text)
{
    relayout();
    revealField();
    // The setText below re-enters this method through textChanged; the nested call updates the
    // layout and stops here, so the remainder is not split a second time.
    if (splitting) {
        return;
    }
    const QList<Token> before = tokens.get();
    const TokenSplit split = splitTypedTokens(before, text, separatorStrings);
    if (split.tokens != before) {
        tokens.set(split.tokens);
    }
    // The text is replaced only if the split took something from it, because setText moves the
    // cursor to the end and would disturb editing in the middle.
    if (split.remaining != text) {
        splitting = true;
        field->setText(split.remaining);
        splitting = false;
        relayout();
    }
}

void TextInputWithTokens::addTokenFromInput()
{
    QList<Token> list = tokens.get();
    // Blank input is left in the field, and no token is made from it.
    if (trimSpacesAndTabs(field->text()).isEmpty()) {
        return;
    }
    if (addTypedToken(list, field->text())) {
        tokens.set(list);
    }
    // Runs even when addTypedToken returns false, so text that added nothing does not linger.
    field->clear();
}

void TextInputWithTokens::removeChip(TokenInputChip *chip)
{
    const qsizetype index = chipWidgets.indexOf(chip);
    // A chip that a rebuild has dropped lives on until its deferred deletion; a late request from
    // it is ignored.
    if (index < 0) {
        return;
    }
    // Focus and index are read before the write, because rebuildChips hides this chip and refills
    // chipWidgets.
    const bool hadFocus = chip->hasFocus();
    tokens.set(withoutToken(tokens.get(), chip->token().id));
    if (!hadFocus) {
        return;
    }
    if (chipWidgets.isEmpty()) {
        field->setFocus(Qt::OtherFocusReason);
    } else {
        // The chip that moved into the gap takes the focus, or the new last one: removing index 2
        // of 3 leaves 2 chips and gives qMin(2, 1) = 1.
        focusChip(qMin(index, chipWidgets.size() - 1));
    }
}

void TextInputWithTokens::stepFrom(TokenInputChip *chip, int direction)
{
    const qsizetype next = chipWidgets.indexOf(chip) + direction;
    // With three chips, +1 from index 2 gives 3 and enters the field at its start, where the
    // opposite arrow leads straight back; -1 from index 0 is clamped and stays on the first chip.
    if (next >= chipWidgets.size()) {
        field->setFocus(Qt::OtherFocusReason);
        field->setCursorPosition(0);
    } else {
        focusChip(qMax<qsizetype>(0, next));
    }
}

void TextInputWithTokens::focusChip(qsizetype index)
{
    // QList::value gives a null pointer for an index out of range, so callers need no bounds
    // check.
    TokenInputChip *chip = chipWidgets.value(index);
    if (!chip) {
        return;
    }
    chip->setFocus(Qt::OtherFocusReason);
    scroll->ensureWidgetVisible(chip, 0, 0);
}

} // namespace HUI
