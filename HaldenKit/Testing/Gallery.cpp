/*
 * Builds the main component page and also keeps the list of all pages that can be opened by name.
 * The constructor takes focus and then fills six sections, creating widgets in loops over variants
 * and sizes and passing them to the page in rows, with dotted keys on the samples given to
 * named(). Apart from that, three functions, addPage, pageNames and createPage, share one
 * process-wide registry of names and factories. Each of them calls registerBuiltInPages() before
 * it touches the registry, so that call has to be harmless when repeated.
 */
#include "HaldenKit/Testing/Gallery.h"

#include "HaldenKit/Components/BranchName.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ButtonGroup.h"
#include "HaldenKit/Components/CircleBadge.h"
#include "HaldenKit/Components/CounterLabel.h"
#include "HaldenKit/Components/FlowLayout.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/KeybindingHint.h"
#include "HaldenKit/Components/Label.h"
#include "HaldenKit/Components/LabelGroup.h"
#include "HaldenKit/Components/LabelGroupSimple.h"
#include "HaldenKit/Components/RelativeTime.h"
#include "HaldenKit/Components/StateLabel.h"
#include "HaldenKit/Components/TrafficLights.h"
#include "HaldenKit/Components/Truncate.h"
#include "HaldenKit/Components/VisuallyHidden.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace HUI {

namespace {

const int galleryWidth = GalleryPage::sectionWidth;

// The result goes into sample keys and button captions, so changing a word here renames samples
// such as "button.primary.small".
QString buttonVariantName(ButtonVariant variant)
{
    switch (variant) {
    case ButtonVariant::default_:
        return QStringLiteral("default");
    case ButtonVariant::primary:
        return QStringLiteral("primary");
    case ButtonVariant::invisible:
        return QStringLiteral("invisible");
    case ButtonVariant::danger:
        return QStringLiteral("danger");
    }
    // Reached only for a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new enumerator is not handled; until then its samples would get an empty
    // part in their key, as in "button..small".
    return {};
}

QString buttonSizeName(ButtonSize size)
{
    switch (size) {
    case ButtonSize::small:
        return QStringLiteral("small");
    case ButtonSize::medium:
        return QStringLiteral("medium");
    case ButtonSize::large:
        return QStringLiteral("large");
    }
    // As in buttonVariantName, an unhandled size gives an empty string and so an incomplete key.
    return {};
}

// A patch of a theme colour for samples that belong on a strong surface (on-emphasis text,
// hints made for primary and danger buttons).
class Swatch : public ThemedWidget
{
public:
    // The fill is a function of the theme and not a finished colour, so the swatch can work out
    // its colour again at each paint. In the initialiser the outer fill is the field and the inner
    // one the parameter.
    Swatch(std::function<Color(const Theme &)> fill, QWidget *content) : fill(std::move(fill))
    {
        auto *layout = new QVBoxLayout(this);
        // The margins leave a rim of colour around the content: a sample of 50 by 20 pixels asks
        // for a swatch of 62 by 28.
        layout->setContentsMargins(6, 4, 6, 4);
        // The layout makes content a child of the swatch, so the swatch owns it and Qt paints it
        // over the fill.
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        // The theme is read here and not stored, so a repaint after a theme change picks up the
        // new colour. fillPath draws no outline.
        painter.fillPath(path, fill(theme()).toQColor());
    }

private:
    // Called at each paint without a check, so it must not be empty: calling an empty
    // std::function throws. The lambdas used below capture nothing and depend only on the theme
    // they are given.
    std::function<Color(const Theme &)> fill;
};

// Returns a text without a parent; the caller has to place it in a row, which takes it into the
// page.
Text *caption(const QString &words)
{
    auto *text = new Text(words);
    text->size(TextSize::caption).variant(TextVariant::muted);
    return text;
}

} // namespace

Gallery::Gallery(QWidget *parent) : GalleryPage(QStringLiteral("HaldenKit"), parent)
{
    // Focus stays here, so the visually hidden sample stays hidden.
    setFocusPolicy(Qt::StrongFocus);
    // The page is not visible yet while it is being constructed; Qt remembers the request and
    // gives it the focus once it is shown.
    setFocus();
    addText();
    addIcons();
    addLabels();
    addHints();
    addMisc();
    addButtons();
}

namespace {

// One page that can be opened by name. The name is the key, and addPage keeps it unique in the
// list.
struct PageEntry
{
    QString name;
    // Run by createPage each time the page is asked for; no widget is stored here.
    Gallery::PageFactory factory;
    // Only pageNames looks at this flag. A page with false can still be opened through createPage.
    bool rendered;
};

// A static inside a function is built on first use, so pages can be added even while other global
// objects are still being initialised. The caller gets a reference to the one list and changes it
// directly. There is no lock, so its users belong on one thread.
QList<PageEntry> &pageRegistry()
{
    static QList<PageEntry> pages;
    return pages;
}

} // namespace

// Adds a page, or replaces the one that already has this name. The comparison is case-sensitive,
// so "Text" and "text" would be two pages.
void Gallery::addPage(const QString &name, PageFactory factory, bool rendered)
{
    // Runs before the search, so that a page it registers is already in the list and can be
    // replaced by the caller's page of the same name.
    registerBuiltInPages();
    auto &pages = pageRegistry();
    for (PageEntry &entry : pages) {
        if (entry.name == name) {
            // Replacing in place keeps the order: with pages A, B and C, adding B again leaves it
            // second. The factory is moved from here, which is fine only because the function
            // returns at once and never reaches the append below.
            entry = {name, std::move(factory), rendered};
            return;
        }
    }
    pages.append({name, std::move(factory), rendered});
}

// Names come back in the order of registration. If A is rendered and B is not, false gives A and
// B, and true gives A alone.
QStringList Gallery::pageNames(bool renderedOnly)
{
    registerBuiltInPages();
    QStringList names;
    for (const PageEntry &entry : pageRegistry()) {
        if (!renderedOnly || entry.rendered) {
            names.append(entry.name);
        }
    }
    return names;
}

// Asks the factory for a page on each call and returns its result, whatever the rendered flag
// says. An unknown name gives nullptr, so callers have to check the result.
QWidget *Gallery::createPage(const QString &name)
{
    registerBuiltInPages();
    for (const PageEntry &entry : pageRegistry()) {
        if (entry.name == name) {
            // The factory runs while entry still refers into the registry, so it must not call
            // addPage: growing the list could move the entry, and with it the function being
            // executed.
            return entry.factory();
        }
    }
    return nullptr;
}

void Gallery::addText()
{
    QWidget *box = section(QStringLiteral("Text and headings"));
    // The names double as the visible text and as the end of the key, so a new size needs one
    // entry here and nothing else.
    const QList<std::pair<TextSize, QString>> sizes {{TextSize::display, QStringLiteral("display")},
        {TextSize::titleLarge, QStringLiteral("titleLarge")},
        {TextSize::titleMedium, QStringLiteral("titleMedium")},
        {TextSize::titleSmall, QStringLiteral("titleSmall")},
        {TextSize::subtitle, QStringLiteral("subtitle")},
        {TextSize::bodyLarge, QStringLiteral("bodyLarge")},
        {TextSize::bodyMedium, QStringLiteral("bodyMedium")},
        {TextSize::bodySmall, QStringLiteral("bodySmall")},
        {TextSize::caption, QStringLiteral("caption")},
        {TextSize::codeBlock, QStringLiteral("codeBlock")},
        {TextSize::medium, QStringLiteral("medium")}, {TextSize::small, QStringLiteral("small")},
        {TextSize::large, QStringLiteral("large")}};
    QList<QWidget *> items;
    for (const auto &[size, name] : sizes) {
        auto *text = new Text(name);
        text->size(size);
        items << named(QStringLiteral("text.size.") + name, text);
    }
    row(box, items);
    items.clear();
    const QList<std::pair<TextVariant, QString>> variants {
        {TextVariant::default_, QStringLiteral("default")},
        {TextVariant::muted, QStringLiteral("muted")},
        {TextVariant::emphasis, QStringLiteral("emphasis")},
        {TextVariant::accent, QStringLiteral("accent")},
        {TextVariant::success, QStringLiteral("success")},
        {TextVariant::danger, QStringLiteral("danger")},
        {TextVariant::warning, QStringLiteral("warning")}};
    // Neither size nor variant is set, so this sample shows the defaults of Text.
    items << named(QStringLiteral("text.plain"), new Text(QStringLiteral("Plain text 13 px")));
    for (const auto &[variant, name] : variants) {
        auto *text = new Text(QStringLiteral("Variant ") + name);
        text->size(TextSize::bodyLarge).weight(FontWeight::semibold).variant(variant);
        // The key goes on the text itself, before any wrapping, so "text.variant.emphasis" means
        // the text and not the swatch around it.
        named(QStringLiteral("text.variant.") + name, text);
        if (variant == TextVariant::emphasis) {
            // The emphasis variant is made for a strong surface, so it gets one from the theme;
            // the other variants sit directly on the page.
            items << new Swatch([](const Theme &t) { return t.bgColor.emphasis; }, text);
        } else {
            items << text;
        }
    }
    // Sets a weight but no size, to show the two settings are independent.
    auto *bold = new Text(QStringLiteral("Bold without a size"));
    bold->weight(FontWeight::bold);
    items << bold;
    auto *emoji = new Text(QStringLiteral("Emoji ✨🎙️📝"));
    emoji->size(TextSize::bodyLarge);
    items << emoji;
    row(box, items);
    auto *wrapped = new Text(
        QStringLiteral("A wrapping text limited to two lines: the quick brown fox jumps over "
                       "the lazy dog, again and again, until the line limit cuts it off."));
    // The line limit matters only if the text has to wrap, and the fixed width of 320 below makes
    // it wrap. setFixedWidth is QWidget's own and returns nothing, so it cannot join the chain.
    wrapped->lineLimit(2).size(TextSize::bodyMedium);
    wrapped->setFixedWidth(320);
    auto *centred = new Text(
        QStringLiteral("Centred, without a line limit, across as many lines as it needs."));
    centred->multiline().multilineTextAlignment(TextAlignment::center);
    centred->setFixedWidth(220);
    auto *headings = new LabelGroupSimple;
    // The range is a braced list, so all its pairs must have one type; each is deduced as a
    // HeadingVariant with a QString.
    for (auto [variant, name] : {std::pair {HeadingVariant::display, QStringLiteral("Display")},
             std::pair {HeadingVariant::large, QStringLiteral("Large")},
             std::pair {HeadingVariant::medium, QStringLiteral("Medium")},
             std::pair {HeadingVariant::small, QStringLiteral("Small")}}) {
        auto *heading = new Heading(name);
        heading->variant(variant);
        headings->addItem(heading);
    }
    // No maxWidth is set here, so the 125 in the wording has to follow the default of Truncate.
    // The second sample sets its 200 itself.
    auto *truncate = new Truncate(QStringLiteral("A long string cut off at 125 points"));
    auto *wide = new Truncate(QStringLiteral("A long string cut off at 200 points instead"));
    wide->maxWidth(200).expandable();
    row(box, {wrapped, centred, headings, named(QStringLiteral("truncate"), truncate), wide});
}

void Gallery::addIcons()
{
    QWidget *box = section(QStringLiteral("Icons and icon buttons"));
    QList<QWidget *> items;
    // The same symbol is used for the four sizes, so only the size differs; the loop over colours
    // below likewise keeps symbol and size constant.
    for (auto [size, name] : {std::pair {IconSize::small, QStringLiteral("small")},
             std::pair {IconSize::medium, QStringLiteral("medium")},
             std::pair {IconSize::large, QStringLiteral("large")},
             std::pair {IconSize::xlarge, QStringLiteral("xlarge")}}) {
        auto *icon = new Icon(QStringLiteral("star.fill"));
        icon->size(size);
        items << named(QStringLiteral("icon.") + name, icon);
    }
    const QList<std::pair<Icon::ColorToken, QString>> tokens {
        {Icon::ColorToken::default_, QStringLiteral("default")},
        {Icon::ColorToken::muted, QStringLiteral("muted")},
        {Icon::ColorToken::accent, QStringLiteral("accent")},
        {Icon::ColorToken::success, QStringLiteral("success")},
        {Icon::ColorToken::attention, QStringLiteral("attention")},
        {Icon::ColorToken::severe, QStringLiteral("severe")},
        {Icon::ColorToken::danger, QStringLiteral("danger")}};
    for (const auto &[token, name] : tokens) {
        auto *icon = new Icon(QStringLiteral("circle.fill"));
        icon->size(IconSize::medium).color(token);
        items << named(QStringLiteral("icon.color.") + name, icon);
    }
    // Mixes symbols from Icon's own functions with names written out. These fifteen icons get no
    // key. The braced list lives until the loop ends, so the references to its strings stay valid.
    for (const QString &symbol :
        {Icon::gitBranch(), Icon::issueOpened(), Icon::check(), Icon::gear(), Icon::trash(),
            Icon::search(), Icon::heart(), Icon::heartFill(), Icon::lock(), Icon::globe(),
            QStringLiteral("mic.fill"), QStringLiteral("stop.fill"), QStringLiteral("doc.on.doc"),
            QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("gearshape.fill")}) {
        auto *icon = new Icon(symbol);
        icon->size(IconSize::medium);
        items << icon;
    }
    row(box, items);
    // Only the pointers are dropped; the 26 icons stay in the row they were given to.
    items.clear();
    // Each variant gives three sizes, one circular and one disabled button, so the row holds 4 × 5
    // = 20.
    for (ButtonVariant variant : {ButtonVariant::default_, ButtonVariant::primary,
             ButtonVariant::invisible, ButtonVariant::danger}) {
        for (ButtonSize size : {ButtonSize::small, ButtonSize::medium, ButtonSize::large}) {
            auto *button = new IconButton(
                QStringLiteral("gearshape.fill"), QStringLiteral("Settings"), [] {});
            button->variant(variant).size(size);
            items << named(QStringLiteral("iconButton.%1.%2")
                               .arg(buttonVariantName(variant), buttonSizeName(size)),
                button);
        }
        auto *circle = new IconButton(QStringLiteral("mic.fill"), QStringLiteral("Record"), [] {});
        circle->variant(variant).circular();
        items << named(
            QStringLiteral("iconButton.%1.circular").arg(buttonVariantName(variant)), circle);
        auto *disabled = new IconButton(QStringLiteral("xmark"), QStringLiteral("Close"), [] {});
        disabled->variant(variant);
        // Disabled explicitly on the button, so enabling the page or a parent later does not
        // enable it.
        disabled->setEnabled(false);
        items << named(
            QStringLiteral("iconButton.%1.disabled").arg(buttonVariantName(variant)), disabled);
    }
    row(box, items);
}

void Gallery::addLabels()
{
    QWidget *box = section(QStringLiteral("Labels, counters, state labels and badges"));
    const QList<std::pair<LabelVariant, QString>> variants {
        {LabelVariant::default_, QStringLiteral("default")},
        {LabelVariant::primary, QStringLiteral("primary")},
        {LabelVariant::secondary, QStringLiteral("secondary")},
        {LabelVariant::accent, QStringLiteral("accent")},
        {LabelVariant::success, QStringLiteral("success")},
        {LabelVariant::attention, QStringLiteral("attention")},
        {LabelVariant::severe, QStringLiteral("severe")},
        {LabelVariant::danger, QStringLiteral("danger")}};
    QList<QWidget *> items;
    // Two sizes by eight variants give sixteen labels, the small ones first.
    for (LabelSize size : {LabelSize::small, LabelSize::large}) {
        for (const auto &[variant, name] : variants) {
            auto *label = new Label(name);
            label->variant(variant).size(size);
            // Only the small label gets the key; both sizes share the same names, so naming the
            // large one too would use "label.default" and the rest twice.
            items << (size == LabelSize::small ? named(QStringLiteral("label.") + name, label)
                                               : label);
        }
    }
    row(box, items);
    items.clear();
    // No variant is set, so the key is right only as long as secondary is the default of
    // CounterLabel.
    items << named(QStringLiteral("counter.secondary"), new CounterLabel(5));
    auto *primary = new CounterLabel(QStringLiteral("99+"));
    primary->variant(CounterLabelVariant::primary);
    // The whole numbers cover a long value, a negative one and zero. "99+" above is passed as
    // text, since it is not a number.
    items << named(QStringLiteral("counter.primary"), primary) << new CounterLabel(123456)
          << new CounterLabel(-3) << new CounterLabel(0);
    const QList<std::pair<StateLabelStatus, QString>> statuses {
        {StateLabelStatus::issueOpened, QStringLiteral("issueOpened")},
        {StateLabelStatus::issueClosed, QStringLiteral("issueClosed")},
        {StateLabelStatus::issueClosedNotPlanned, QStringLiteral("issueClosedNotPlanned")},
        {StateLabelStatus::issueDraft, QStringLiteral("issueDraft")},
        {StateLabelStatus::pullOpened, QStringLiteral("pullOpened")},
        {StateLabelStatus::pullClosed, QStringLiteral("pullClosed")},
        {StateLabelStatus::pullMerged, QStringLiteral("pullMerged")},
        {StateLabelStatus::pullQueued, QStringLiteral("pullQueued")},
        {StateLabelStatus::draft, QStringLiteral("draft")},
        {StateLabelStatus::unavailable, QStringLiteral("unavailable")},
        {StateLabelStatus::open, QStringLiteral("open")},
        {StateLabelStatus::closed, QStringLiteral("closed")}};
    for (const auto &[status, name] : statuses) {
        auto *label = new StateLabel(name);
        label->status(status);
        items << named(QStringLiteral("stateLabel.") + name, label);
    }
    // The twelve labels above keep the default size; this one shows the small size and gets no
    // key.
    auto *small = new StateLabel(QStringLiteral("small"));
    small->status(StateLabelStatus::pullOpened).size(StateLabelSize::small);
    items << small;
    row(box, items);
    items.clear();
    const QList<std::pair<CircleBadgeVariant, QString>> badges {
        {CircleBadgeVariant::default_, QStringLiteral("default")},
        {CircleBadgeVariant::primary, QStringLiteral("primary")},
        {CircleBadgeVariant::danger, QStringLiteral("danger")},
        {CircleBadgeVariant::success, QStringLiteral("success")},
        {CircleBadgeVariant::attention, QStringLiteral("attention")},
        {CircleBadgeVariant::severe, QStringLiteral("severe")},
        {CircleBadgeVariant::accent, QStringLiteral("accent")},
        {CircleBadgeVariant::neutral, QStringLiteral("neutral")},
        {CircleBadgeVariant::open, QStringLiteral("open")},
        {CircleBadgeVariant::closed, QStringLiteral("closed")},
        {CircleBadgeVariant::draft, QStringLiteral("draft")}};
    for (const auto &[variant, name] : badges) {
        auto *badge = new CircleBadge(QStringLiteral("star"));
        // All eleven variants share one symbol and the small size, so the colours can be compared
        // side by side.
        badge->size(CircleBadgeSize::small()).variant(variant);
        items << named(QStringLiteral("badge.") + name, badge);
    }
    row(box, items);
    items.clear();
    // No size is set, so the key "badge.medium" relies on medium being the default of CircleBadge.
    auto *medium = new CircleBadge(QStringLiteral("mic.fill"));
    auto *large = new CircleBadge(QStringLiteral("gearshape.fill"));
    large->size(CircleBadgeSize::large()).variant(CircleBadgeVariant::accent);
    auto *custom = new CircleBadge(QStringLiteral("checkmark"));
    // custom() takes a size outside the fixed steps, here 40.
    custom->size(CircleBadgeSize::custom(40)).variant(CircleBadgeVariant::success);
    row(box, {named(QStringLiteral("badge.medium"), medium), large, custom});
}

void Gallery::addHints()
{
    QWidget *box = section(QStringLiteral("Key-binding hints"));
    QList<QWidget *> items;
    const QList<std::pair<KeybindingHintVariant, QString>> variants {
        {KeybindingHintVariant::normal, QStringLiteral("normal")},
        {KeybindingHintVariant::onEmphasis, QStringLiteral("onEmphasis")},
        {KeybindingHintVariant::onPrimary, QStringLiteral("onPrimary")},
        {KeybindingHintVariant::onInvisible, QStringLiteral("onInvisible")}};
    // Two sizes by four variants give eight hints with the same keys pressed.
    for (KeybindingHintSize size : {KeybindingHintSize::small, KeybindingHintSize::normal}) {
        for (const auto &[variant, name] : variants) {
            auto *hint = new KeybindingHint(QStringLiteral("mod+shift+p"));
            hint->variant(variant).size(size);
            // Both sizes run through the same variant names, so only the normal size is named,
            // which keeps the keys distinct. The key is set before wrapping and so belongs to the
            // hint, not to the swatch.
            if (size == KeybindingHintSize::normal) {
                named(QStringLiteral("hint.") + name, hint);
            }
            // These hints get the resting background of a real button: onPrimary that of the
            // primary button, onEmphasis that of the danger button. The normal and onInvisible
            // hints need no surface and go in as they are.
            if (variant == KeybindingHintVariant::onPrimary) {
                items << new Swatch(
                    [](const Theme &t) { return t.components.button.primary.bgColor.rest; }, hint);
            } else if (variant == KeybindingHintVariant::onEmphasis) {
                items << new Swatch(
                    [](const Theme &t) { return t.components.button.danger.bgColor.rest; }, hint);
            } else {
                items << hint;
            }
        }
    }
    // The space separates two key combinations pressed one after the other, and the plus joins the
    // keys within one. This is also the sample that sets the full format.
    auto *full = new KeybindingHint(QStringLiteral("mod+k mod+c"));
    full->format(KeybindingHintFormat::full);
    items << full << new KeybindingHint(QStringLiteral("alt+d"))
          << new KeybindingHint(QStringLiteral("control+escape"))
          << new KeybindingHint(QStringLiteral("arrowup arrowdown enter"));
    row(box, items);
}

void Gallery::addMisc()
{
    QWidget *box = section(QStringLiteral("Branch names, relative times, traffic lights"));
    auto *branch = new BranchName(QStringLiteral("main"));
    auto *link = new BranchName(QStringLiteral("feature/recorder-bar"), [] {});
    auto *withIcon = new BranchName(QStringLiteral("release"));
    // The icon is created without a parent and handed over to the branch name.
    withIcon->leadingVisual(new Icon(Icon::gitBranch()));
    // Read once, so the five samples below are offsets from a single instant.
    const QDateTime now = RelativeTime::now();
    QList<QWidget *> items {named(QStringLiteral("branch.plain"), branch),
        named(QStringLiteral("branch.link"), link), withIcon};
    // Offsets are in seconds, negative for the past: -300 is five minutes ago, and 7230 is two
    // hours and 30 seconds ahead, so it stays above two full hours for the first half minute. The
    // last two are 29 and 400 days ago, just under a month of 30 days and more than a year.
    for (auto [seconds, format] :
        {std::pair {-3, RelativeTimeFormat::auto_}, std::pair {-300, RelativeTimeFormat::auto_},
            std::pair {7230, RelativeTimeFormat::auto_},
            std::pair {-29 * 86400, RelativeTimeFormat::micro},
            std::pair {-400 * 86400, RelativeTimeFormat::elapsed}}) {
        auto *time = new RelativeTime(now.addSecs(seconds));
        time->format(format).variant(TextVariant::muted);
        items << time;
    }
    items << named(QStringLiteral("trafficLights"), new TrafficLights);
    auto *hiddenButton = new Button(QStringLiteral("Skip to content"), [] {});
    // The caption marks the place of a sample that is not seen. The wrapped button could take
    // focus, which is why the page takes it first.
    items << caption(QStringLiteral("visually hidden →")) << new VisuallyHidden(hiddenButton);
    row(box, items);
}

void Gallery::addButtons()
{
    QWidget *box = section(QStringLiteral("Buttons"));
    for (ButtonVariant variant : {ButtonVariant::default_, ButtonVariant::primary,
             ButtonVariant::invisible, ButtonVariant::danger}) {
        // Declared inside the loop, so each variant starts with an empty list and gets a row of
        // its own with seven buttons.
        QList<QWidget *> items;
        for (ButtonSize size : {ButtonSize::small, ButtonSize::medium, ButtonSize::large}) {
            auto *button = new Button(
                buttonVariantName(variant) + QLatin1Char(' ') + buttonSizeName(size), [] {});
            button->variant(variant).size(size);
            items << named(QStringLiteral("button.%1.%2")
                               .arg(buttonVariantName(variant), buttonSizeName(size)),
                button);
        }
        auto *icons = new Button(QStringLiteral("Icons"), [] {});
        icons->variant(variant)
            .leadingVisual(QStringLiteral("doc.on.doc"))
            .trailingVisual(QStringLiteral("chevron.down"));
        auto *hint = new Button(QStringLiteral("Hint"), [] {});
        hint->variant(variant).keybindingHint(QStringLiteral("mod+enter"));
        auto *smallHint = new Button(QStringLiteral("Small"), [] {});
        // Repeats the hint at the small size, where there is less room for it beside the text.
        smallHint->variant(variant)
            .size(ButtonSize::small)
            .keybindingHint(QStringLiteral("escape"));
        auto *disabled = new Button(QStringLiteral("Disabled"), [] {});
        disabled->variant(variant);
        disabled->setEnabled(false);
        // The row follows this order, not the order of creation. The two buttons without a key,
        // icons and smallHint, are there to be looked at only.
        items << icons
              << named(QStringLiteral("button.%1.hint").arg(buttonVariantName(variant)), hint)
              << smallHint
              << named(QStringLiteral("button.%1.disabled").arg(buttonVariantName(variant)),
                     disabled);
        row(box, items);
    }
    auto *block = new Button(QStringLiteral("Full width, content at the start"), [] {});
    block->block()
        .alignContent(ButtonAlignContent::start)
        .trailingVisual(QStringLiteral("arrow.right"));
    // Pins the width to 420, so the start alignment and the trailing arrow have spare room to show
    // in.
    block->setFixedWidth(420);
    // The three buttons are handed to the group, and only the group as a whole gets a key.
    auto *group = new ButtonGroup({new Button(QStringLiteral("One"), [] {}),
        new Button(QStringLiteral("Two"), [] {}), new Button(QStringLiteral("Three"), [] {})});
    row(box, {block, named(QStringLiteral("buttonGroup"), group)});
}

} // namespace HUI
