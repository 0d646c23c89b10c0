#include "HaldenKit/Components/TextInput.h"

#include "HaldenKit/Components/EditorTextSync.h"
#include "HaldenKit/Components/Graphemes.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace HUI {

namespace {

QRect mirrored(const QRect &rect, int width, bool rightToLeft)
{
    if (!rightToLeft) {
        return rect;
    }
    QRect out = rect;
    out.moveLeft(width - rect.left() - rect.width());
    return out;
}

} // namespace

void styleInputVisual(QWidget *visual, const Theme &theme, const QFont &font, bool isEnabled)
{
    Color colour = theme.fgColor.muted;
    if (!isEnabled) {
        colour = colour.opacity(0.5);
    }
    styleVisual(visual, colour, font);
}

void adoptInputVisual(QWidget *owner, QWidget *&slot, QWidget *visual)
{
    delete slot;
    slot = visual;
    if (visual) {
        visual->setParent(owner);
        visual->setAttribute(Qt::WA_TransparentForMouseEvents);
        visual->show();
    }
}

std::pair<int, int> placeInputVisuals(
    QWidget *owner, QWidget *leading, QWidget *trailing, double padding, double gap)
{
    const bool rtl = owner->layoutDirection() == Qt::RightToLeft;
    const int w = owner->width();
    const int h = owner->height();
    int x = int(padding);
    int right = w - int(padding);
    if (leading) {
        const QSize s = leading->sizeHint();
        leading->setGeometry(
            mirrored(QRect(x, (h - s.height()) / 2, s.width(), s.height()), w, rtl));
        x += s.width() + int(gap);
    }
    if (trailing) {
        const QSize s = trailing->sizeHint();
        right -= s.width();
        trailing->setGeometry(
            mirrored(QRect(right, (h - s.height()) / 2, s.width(), s.height()), w, rtl));
        right -= int(gap);
    }
    right = std::max(x, right);
    return rtl ? std::pair {w - right, w - x} : std::pair {x, right};
}

void styleVisual(QWidget *visual, const Color &colour, const QFont &font)
{
    if (auto *icon = qobject_cast<Icon *>(visual)) {
        icon->foregroundColor(colour);
    } else if (auto *text = qobject_cast<Text *>(visual)) {
        text->font(font).foregroundColor(colour);
    } else {
        visual->setFont(font);
        QPalette palette = visual->palette();
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::Text, colour);
        visual->setPalette(palette);
    }
}

TextInput::TextInput(const QString &placeholder, Binding<QString> text, QWidget *parent)
    : QWidget(parent), ThemeClient(this), field(new QLineEdit(this))
{
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setAccessibleName(placeholder);
    setFocusProxy(field);
    setFocusPolicy(field->focusPolicy());
    setAttribute(Qt::WA_InputMethodEnabled);
    sync = new EditorTextSync(
        field, std::move(text), [this] { return field->text(); },
        [this](const QString &value) { field->setText(value); });
    connect(field, &QLineEdit::textChanged, sync, &EditorTextSync::editorChanged);
    GraphemeKeys::install(field);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    restyle();
}

TextInput &TextInput::size(TextInputSize size)
{
    sizeCase = size;
    restyle();
    return *this;
}

TextInput &TextInput::validationStatus(TextInputValidationStatus status)
{
    statusCase = status;
    update();
    return *this;
}

TextInput &TextInput::block(bool block)
{
    blockWidth = block;
    setSizePolicy(block ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
    return *this;
}

TextInput &TextInput::leadingVisual(QWidget *visual)
{
    setVisual(leadingWidget, visual);
    return *this;
}

TextInput &TextInput::trailingVisual(QWidget *visual)
{
    setVisual(trailingWidget, visual);
    return *this;
}

TextInput &TextInput::leadingVisual(const QString &symbolName)
{
    return leadingVisual(new Icon(symbolName));
}

TextInput &TextInput::trailingVisual(const QString &symbolName)
{
    return trailingVisual(new Icon(symbolName));
}

void TextInput::setVisual(QWidget *&slot, QWidget *visual)
{
    adoptInputVisual(this, slot, visual);
    restyle();
}

void TextInput::setAccessibleName(const QString &name)
{
    QWidget::setAccessibleName(name);
    field->setAccessibleName(name);
}

TextInputMetrics TextInput::metrics() const
{
    return textInputMetrics(theme(), sizeCase);
}

Color TextInput::borderColor() const
{
    return textInputBorderColor(theme(), isEnabled(), statusCase);
}

void TextInput::restyle()
{
    const TextInputMetrics m = metrics();
    const QFont font = m.font();
    field->setFont(font);
    field->setPalette(textEditorPalette(theme(), field->palette()));
    for (QWidget *visual : {leadingWidget, trailingWidget}) {
        if (visual) {
            styleInputVisual(visual, theme(), font, isEnabled());
        }
    }
    updateGeometry();
    relayout();
    update();
}

QSize TextInput::sizeHint() const
{
    const TextInputMetrics m = metrics();
    double content = field->sizeHint().width();
    double tallest = std::ceil(QFontMetricsF(m.font()).height());
    for (QWidget *visual : {leadingWidget, trailingWidget}) {
        if (visual) {
            const QSize hint = visual->sizeHint();
            content += hint.width() + m.gap;
            tallest = std::max<double>(tallest, hint.height());
        }
    }
    return {int(std::ceil(content + 2 * m.horizontalPadding)),
        int(std::ceil(tallest + 2 * m.verticalPadding))};
}

QSize TextInput::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    const TextInputMetrics m = metrics();
    int visuals = 0;
    for (QWidget *visual : {leadingWidget, trailingWidget}) {
        if (visual) {
            visuals += visual->sizeHint().width() + int(m.gap);
        }
    }
    return {int(2 * m.horizontalPadding) + visuals + 24, hint.height()};
}

void TextInput::relayout()
{
    const TextInputMetrics m = metrics();
    const int h = height();
    const int border = int(std::ceil(theme().size().borderWidth.thin));
    const auto [left, right]
        = placeInputVisuals(this, leadingWidget, trailingWidget, m.horizontalPadding, m.gap);
    // The editor spans the box's height so a click anywhere in it lands in the text.
    field->setGeometry(QRect(left, border, std::max(0, right - left), std::max(0, h - 2 * border)));
}

void TextInput::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTextInputBox(painter, rect(), theme(), borderColor(), isEnabled());
}

void TextInput::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TextInput::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        restyle();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        relayout();
    }
    QWidget::changeEvent(event);
}

void TextInput::themeChanged()
{
    restyle();
}

} // namespace HUI
