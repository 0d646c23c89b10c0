/*
 * Draws a tinted message panel with a status symbol, texts, optional action buttons and a dismiss
 * button, and rebuilds these parts whenever its configuration changes. The setters write into
 * config and call apply(), which drops the old parts, derives style and measures afresh and fills
 * the row again; a theme change takes the same path. Only the content widget survives a rebuild,
 * so pointers to the buttons or the icon column go stale after any setter. Painting covers just
 * the panel behind the parts and reads the style from config each time.
 */
#include "HaldenKit/Components/Banner.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/StatusSymbol.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace HUI {

namespace {

// An action of the row: link-coloured text, or text in a bordered box. No hover look.
class BannerAction : public Pressable
{
public:
    BannerAction(const QString &label, bool boxed, std::function<void()> action)
        : Pressable(std::move(action)), label(label), boxed(boxed)
    {
        // Both directions are fixed, so the row's trailing stretch takes the spare width instead
        // of the button.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(label);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(theme().typography().bodyMedium().font());
        const QSizeF text(metrics.horizontalAdvance(label), metrics.height());
        // toSize() rounds to the nearest integer and may cut a fraction off the text width, so one
        // pixel is added: an advance of 40.4 becomes 40, then 41.
        if (!boxed) {
            return text.toSize() + QSize(1, 0);
        }
        return QSizeF(text.width() + 2 * theme().spacing().small, text.height() + 2 * BaseSize::s6)
                   .toSize()
            + QSize(1, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = theme().size().borderRadius.medium;
        if (boxed) {
            Surface {theme().bgColor.default_, theme().borderColor.default_,
                theme().size().borderWidth.thin, radius}
                .paint(painter, QRectF(rect()));
        }
        painter.setFont(theme().typography().bodyMedium().font());
        painter.setPen(
            boxed ? theme().fgColor.default_.toQColor() : theme().fgColor.link.toQColor());
        painter.drawText(rect(), Qt::AlignCenter, label);
        // Drawn last so that neither the box nor the label covers the ring.
        paintFocusRing(painter, QRectF(rect()), radius);
    }

private:
    QString label;
    bool boxed;
};

// The dismiss cross. It takes a colour function rather than a colour, so each paint asks again
// with the theme then in force.
class DismissButton : public Pressable
{
public:
    DismissButton(std::function<Color(const Theme &)> colour, std::function<void()> action)
        : Pressable(std::move(action)), colour(std::move(colour))
    {
        const QString text = QStringLiteral("Dismiss banner");
        setToolTip(text);
        setAccessibleName(text);
        // The pressable square is fixed at s24; the glyph box is sized by the small body font and
        // centred inside it.
        setFixedSize(int(BaseSize::s24), int(BaseSize::s24));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double size = theme().typography().bodySmall().size;
        const double box = statusSymbolBox(size);
        paintSymbol(painter, QRectF((width() - box) / 2, (height() - box) / 2, box, box),
            QStringLiteral("xmark"), size, colour(theme()).toQColor());
        paintFocusRing(painter, QRectF(rect()), theme().size().borderRadius.small);
    }

private:
    std::function<Color(const Theme &)> colour;
};

// Wraps inner in a box with the same margin on all four sides, the stretch below holding it at the
// top. The box becomes the parent of inner, so deleting the box deletes both. It has no parent
// itself until the caller adds it to a layout.
QWidget *padded(QWidget *inner, double padding, Qt::Alignment alignment = {})
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(inner, 0, alignment);
    layout->addStretch();
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return box;
}

} // namespace

// Maps the variant to symbol, icon colour, background and border. Info leaves the switch for the
// shared return at the end, the one place customIcon is read; the other variants ignore it.
StatusStyle bannerStyle(const BannerConfig &config, const Theme &theme)
{
    const FgColorTokens &fg = theme.fgColor;
    const BgColorTokens &bg = theme.bgColor;
    const BorderColorTokens &border = theme.borderColor;
    switch (config.variant) {
    case BannerVariant::critical:
        return {QStringLiteral("octagon.fill"), fg.danger, bg.danger.muted, border.danger.muted};
    case BannerVariant::info:
        break;
    case BannerVariant::success:
        return {QStringLiteral("checkmark.circle.fill"), fg.success, bg.success.muted,
            border.success.muted};
    case BannerVariant::warning:
        return {QStringLiteral("exclamationmark.triangle.fill"), fg.attention, bg.attention.muted,
            border.attention.muted};
    }
    return {config.customIcon.value_or(QStringLiteral("info.circle.fill")), fg.accent,
        bg.accent.muted, border.accent.muted};
}

BannerMeasures bannerMeasures(const BannerConfig &config, const Theme &theme)
{
    const SpacingTokens &spacing = theme.spacing();
    const double padding
        = config.bannerLayout == BannerLayout::compact ? spacing.xxsmall : spacing.xsmall;
    // The small icon needs hideTitle itself: a banner that merely has no title still gets the
    // large one. Any action label also forces the large icon.
    const bool small = config.hideTitle && !config.hasActions();
    // In struct order. The container width counts the padding twice, so a compact small icon gets
    // s16 + 2 × xxsmall. A title that is set but hidden still selects the xsmall content padding,
    // and the space below the actions exists only when the banner can be dismissed.
    return {padding,
        small ? theme.typography().bodyLarge().size : theme.typography().titleMedium().size,
        (small ? BaseSize::s16 : BaseSize::s20) + 2 * padding,
        config.bannerTitle || config.hasActions() ? spacing.xsmall : BaseSize::s6,
        config.onDismiss ? BaseSize::s6 : spacing.none};
}

// Builds its own Text and uses it as the content. content must be set before apply(), which
// dereferences it at once.
Banner::Banner(const QString &text, QWidget *parent)
    : QWidget(parent), ThemeClient(this), row(new QHBoxLayout(this))
{
    message = new Text(text);
    message->multiline();
    content = message;
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    apply();
}

// contentWidget must not be null, as apply() reparents it straight away. message stays null here,
// so apply() leaves the font and colour of the content to the caller, who can ask textColor() for
// a fitting colour.
Banner::Banner(const std::optional<QString> &title, QWidget *contentWidget, QWidget *parent)
    : QWidget(parent), ThemeClient(this), content(contentWidget), row(new QHBoxLayout(this))
{
    config.bannerTitle = title;
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    apply();
}

Banner &Banner::variant(BannerVariant variant)
{
    config.variant = variant;
    apply();
    return *this;
}

Banner &Banner::title(std::optional<QString> title)
{
    config.bannerTitle = std::move(title);
    apply();
    return *this;
}

Banner &Banner::hideTitle(bool hide)
{
    config.hideTitle = hide;
    apply();
    return *this;
}

Banner &Banner::icon(std::optional<QString> symbolName)
{
    config.customIcon = std::move(symbolName);
    apply();
    return *this;
}

Banner &Banner::dismissible(std::function<void()> onDismiss)
{
    config.onDismiss = std::move(onDismiss);
    apply();
    return *this;
}

Banner &Banner::primaryAction(const QString &label, std::function<void()> handler)
{
    config.primaryActionLabel = label;
    config.primaryActionHandler = std::move(handler);
    apply();
    return *this;
}

Banner &Banner::secondaryAction(const QString &label, std::function<void()> handler)
{
    config.secondaryActionLabel = label;
    config.secondaryActionHandler = std::move(handler);
    apply();
    return *this;
}

Banner &Banner::layout(BannerLayout layout)
{
    config.bannerLayout = layout;
    apply();
    return *this;
}

// Derived from the variant's tinted background, so it changes with both variant and theme.
Color Banner::textColor() const
{
    return readableTextOnTint(theme(), bannerStyle(config, theme()).background);
}

// Must run before new parts are built. Content moves back to the banner first because it is a
// child of textColumn and would be deleted with it. The buttons are children of the deleted boxes,
// so their pointers are only reset. On the first call the three parts are null, which delete
// accepts.
void Banner::clearParts()
{
    // The content lives on across rebuilds; everything else is made afresh.
    content->setParent(this);
    content->hide();
    for (QWidget *part : {symbolColumn, textColumn, dismissBox}) {
        delete part;
    }
    symbolColumn = textColumn = dismissBox = dismiss = primary = secondary = nullptr;
}

// Rebuilds the whole row from config. Every setter ends here, so a chain of four setters rebuilds
// four times.
void Banner::apply()
{
    clearParts();
    const Theme &current = theme();
    const BannerMeasures m = bannerMeasures(config, current);
    const Color text = textColor();

    // The look is computed from config on each call, not captured, so it matches the variant and
    // theme of that moment.
    auto *symbol = new StatusSymbol([this](const Theme &theme) {
        return StatusSymbol::Look {bannerStyle(config, theme).symbol,
            bannerMeasures(config, theme).iconPixelSize, bannerStyle(config, theme).icon};
    });
    symbol->setColumnWidth(m.iconContainerWidth);
    symbolColumn = padded(symbol, m.padding, Qt::AlignTop);
    row->addWidget(symbolColumn, 0, Qt::AlignTop);

    textColumn = new QWidget;
    auto *column = new QVBoxLayout(textColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(current.spacing().xsmall));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(int(current.spacing().xsmall));
    texts->setContentsMargins(0, m.contentVerticalPadding, 0, m.contentVerticalPadding);
    if (config.bannerTitle && !config.hideTitle) {
        auto *heading = new Text(*config.bannerTitle);
        QFont font = current.typography().bodyMedium().font();
        font.setWeight(qtFontWeight(FontWeight::semibold));
        heading->font(font).foregroundColor(text);
        texts->addWidget(heading);
    }
    // The Text outlives rebuilds, so its font and colour are set again here to follow a new theme
    // or variant.
    if (message) {
        message->font(current.typography().bodyMedium().font()).foregroundColor(text);
    }
    texts->addWidget(content);
    // Undoes the explicit hide() in clearParts(); Qt does not show an explicitly hidden child
    // along with its parent.
    content->show();
    column->addLayout(texts);
    if (config.hasActions()) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(int(current.spacing().small));
        actions->setContentsMargins(0, 0, 0, m.actionsBottomPadding);
        // A button needs both label and handler. A label alone gives no button, yet it has already
        // chosen the measures of a banner with actions.
        if (config.secondaryActionLabel && config.secondaryActionHandler) {
            secondary = new BannerAction(
                *config.secondaryActionLabel, false, [this] { config.secondaryActionHandler(); });
            actions->addWidget(secondary);
        }
        if (config.primaryActionLabel && config.primaryActionHandler) {
            // The handler is looked up in config at press time, while the label is copied now and
            // changes only with the next apply().
            primary = new BannerAction(
                *config.primaryActionLabel, true, [this] { config.primaryActionHandler(); });
            actions->addWidget(primary);
        }
        actions->addStretch();
        column->addLayout(actions);
    }
    // The only stretch in the row: the text column takes the width left between the symbol and the
    // dismiss button.
    row->addWidget(textColumn, 1, Qt::AlignTop);

    if (config.onDismiss) {
        dismiss = new DismissButton(
            [this](const Theme &theme) { return bannerStyle(config, theme).icon; },
            [this] { config.onDismiss(); });
        dismissBox = padded(dismiss, m.padding, Qt::AlignTop);
        row->addWidget(dismissBox, 0, Qt::AlignTop);
    }
    // The new parts may need another height, and the panel colours may have changed, so both
    // layout and painting are refreshed.
    updateGeometry();
    update();
}

void Banner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StatusStyle style = bannerStyle(config, theme());
    Surface {style.background, style.border, theme().size().borderWidth.thin,
        theme().size().borderRadius.medium}
        .paint(painter, QRectF(rect()));
}

} // namespace HUI
