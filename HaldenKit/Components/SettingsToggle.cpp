#include "HaldenKit/Components/SettingsToggle.h"

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Link.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace HUI {

namespace {

Icon *chevron(bool expanded)
{
    return new Icon(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
}

Text *heading(const QString &text)
{
    auto *t = new Text(text);
    t->size(TextSize::medium).weight(FontWeight::semibold);
    return t;
}

Text *mutedBody(const QString &text)
{
    auto *t = new Text(text);
    t->size(TextSize::medium).variant(TextVariant::muted).multiline();
    return t;
}

// The badge beside a title: its text in fgColor.attention on a bgColor.attention.muted pill,
// both read from the theme of the moment.
class BadgePill
    : public QWidget
    , public ThemeClient
{
public:
    explicit BadgePill(const QString &text) : ThemeClient(this), label(new Text(text))
    {
        label->size(TextSize::small);
        auto *layout = new QHBoxLayout(this);
        layout->setSpacing(0);
        layout->addWidget(label);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        themeChanged();
    }
    Text *text() const { return label; }

protected:
    void themeChanged() override
    {
        const int inline_ = int(theme().spacing().xsmall);
        if (layout()) {
            layout()->setContentsMargins(inline_, 2, inline_, 2);
        }
        label->foregroundColor(theme().fgColor.attention);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &t = theme();
        Surface {t.bgColor.attention.muted, Color::clear(), 0, t.size().borderRadius.small}.paint(
            painter, QRectF(rect()));
    }

private:
    Text *label;
};

} // namespace

SettingsToggle::SettingsToggle(
    const QString &titleText, const QString &descriptionText, Binding<bool> isOn, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , column(new QVBoxLayout(this))
    , header(new QHBoxLayout)
    , title(heading(titleText))
    , description(mutedBody(descriptionText))
    , switchView(new ToggleSwitch(std::move(isOn)))
{
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(switchView, 0, Qt::AlignVCenter);
    // The title beside the switch names it for a screen reader.
    setControlAccessibleName(switchView, titleText);
    column->addLayout(header);
    column->addWidget(description);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    refresh();
}

SettingsToggle &SettingsToggle::details(const QString &linkText, QWidget *detailsContent)
{
    collapsedText = linkText;
    delete link;
    delete content;
    content = detailsContent;
    link = new Link(linkText, [this] { setExpanded(!expanded); });
    link->muted();
    column->addWidget(link, 0, Qt::AlignLeft);
    column->addWidget(content);
    setExpanded(false);
    return *this;
}

void SettingsToggle::setExpanded(bool on)
{
    expanded = on;
    if (!link) {
        return;
    }
    link->setLabel(expanded ? expandedText : collapsedText);
    link->trailingVisual(chevron(expanded));
    content->setVisible(expanded);
}

void SettingsToggle::themeChanged()
{
    refresh();
}

void SettingsToggle::refresh()
{
    const auto &spacing = theme().spacing();
    const int pad = int(spacing.medium);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(spacing.small));
}

void SettingsToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    Surface {t.bgColor.inset, t.borderColor.default_, t.size().borderWidth.thin,
        t.size().borderRadius.medium}
        .paint(painter, QRectF(rect()));
}

SettingsToggleWithExample::SettingsToggleWithExample(const QString &titleText,
    const std::optional<QString> &badgeText, const QString &descriptionText, Binding<bool> isOn,
    const QString &exampleSays, const QString &exampleResult, QWidget *parent)
    : SettingsToggle(titleText, descriptionText, std::move(isOn), parent)
{
    if (badgeText) {
        // Title and badge are one group, spacing.small apart; the header's own spacing lies
        // only between that group and the switch.
        auto *badged = new BadgePill(*badgeText);
        pill = badged;
        badge = badged->text();
        auto *titleRow = new QHBoxLayout;
        titleRow->setContentsMargins(0, 0, 0, 0);
        titleRow->setSpacing(int(theme().spacing().small));
        header->removeWidget(SettingsToggle::titleText());
        titleRow->addWidget(SettingsToggle::titleText(), 0, Qt::AlignVCenter);
        titleRow->addWidget(pill, 0, Qt::AlignVCenter);
        header->insertLayout(0, titleRow);
    }
    auto *example = new QWidget;
    auto *lines = new QVBoxLayout(example);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(int(theme().spacing().xxsmall));
    lines->addWidget(heading(QStringLiteral("You say:")));
    lines->addWidget(mutedBody(exampleSays));
    lines->addSpacing(int(theme().spacing().xxsmall));
    lines->addWidget(heading(QStringLiteral("Result:")));
    lines->addWidget(mutedBody(exampleResult));
    expandedText = QStringLiteral("Hide example");
    details(QStringLiteral("Show example"), example);
}

} // namespace HUI
