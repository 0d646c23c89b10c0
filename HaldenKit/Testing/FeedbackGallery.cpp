/*
 * Builds a page of status and loading components entirely in its constructor and keeps no fields
 * of its own. Four helpers each open a section, create sample widgets, mostly by looping over
 * tables of variants or sizes, and pass them to the page in rows. Every sample goes through
 * named() with a dotted key such as "flash.warning", and no key is used twice. Samples meant to
 * fill their width are first wrapped by holder(), which pins that width in pixels.
 */
#include "HaldenKit/Testing/FeedbackGallery.h"

#include "HaldenKit/Components/Banner.h"
#include "HaldenKit/Components/Flash.h"
#include "HaldenKit/Components/InlineMessage.h"
#include "HaldenKit/Components/Placeholder.h"
#include "HaldenKit/Components/ProgressBar.h"
#include "HaldenKit/Components/Skeleton.h"
#include "HaldenKit/Components/SkeletonAvatar.h"
#include "HaldenKit/Components/SkeletonText.h"
#include "HaldenKit/Components/Spinner.h"

#include <QVBoxLayout>

namespace HUI {

namespace {

// A fixed-width holder, so width-filling samples show at a known width.
QWidget *holder(int width, QWidget *content)
{
    // The box starts without a parent, so the caller has to pass it on to the page. Adding content
    // to the layout makes it a child of box, so deleting box deletes the content too.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    // The style's default margins would come off the fixed width. With zero margins a holder of
    // 480 leaves its content all 480 pixels.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    box->setFixedWidth(width);
    return box;
}

} // namespace

// The calls do not follow the order of the definitions below: spinners are added before progress.
FeedbackGallery::FeedbackGallery(QWidget *parent) : GalleryPage(QStringLiteral("Feedback"), parent)
{
    addStatus();
    addSpinners();
    addProgress();
    addSkeletons();
}

void FeedbackGallery::addStatus()
{
    QWidget *box = section(QStringLiteral("Flash, banners and inline messages"));
    const std::pair<FlashVariant, QString> flashes[]
        = {{FlashVariant::default_, QStringLiteral("default")},
            {FlashVariant::warning, QStringLiteral("warning")},
            {FlashVariant::success, QStringLiteral("success")},
            {FlashVariant::danger, QStringLiteral("danger")}};
    QList<QWidget *> items;
    // The name serves twice, as visible text ("Flash danger") and as the end of the key
    // ("flash.danger").
    for (const auto &[variant, name] : flashes) {
        auto *flash = new Flash(QStringLiteral("Flash ") + name);
        flash->variant(variant);
        items << named(QStringLiteral("flash.") + name, flash);
    }
    row(box, items);
    // The danger variant appears again, now with full(); the key "flash.full" keeps it apart from
    // the loop's "flash.danger".
    auto *danger = new Flash(QStringLiteral("The AI service did not answer. Try again."));
    danger->variant(FlashVariant::danger).full();
    place(box, named(QStringLiteral("flash.full"), holder(480, danger)));

    const std::pair<BannerVariant, QString> banners[]
        = {{BannerVariant::critical, QStringLiteral("critical")},
            {BannerVariant::info, QStringLiteral("info")},
            {BannerVariant::success, QStringLiteral("success")},
            {BannerVariant::warning, QStringLiteral("warning")}};
    // The list holds plain pointers, so clearing it deletes no widget. The flashes stay where they
    // were placed and the list is free for the banners.
    items.clear();
    for (const auto &[variant, name] : banners) {
        auto *banner = new Banner(QStringLiteral("Banner ") + name);
        banner->variant(variant);
        items << named(QStringLiteral("banner.") + name, holder(230, banner));
    }
    row(box, items);
    // These two banners combine options the loop leaves out: title, actions and dismissal on one,
    // compact layout on the other. Their callbacks are empty.
    auto *full = new Banner(QStringLiteral("Your key expires in three days."));
    full->title(QStringLiteral("Key expires soon"))
        .variant(BannerVariant::warning)
        .secondaryAction(QStringLiteral("Later"), [] {})
        .primaryAction(QStringLiteral("Renew"), [] {})
        .dismissible([] {});
    auto *compact = new Banner(QStringLiteral("Saved."));
    compact->layout(BannerLayout::compact).variant(BannerVariant::success).dismissible([] {});
    row(box,
        {named(QStringLiteral("banner.full"), holder(480, full)),
            named(QStringLiteral("banner.compact"), holder(300, compact))});

    const std::pair<InlineMessageVariant, QString> messages[]
        = {{InlineMessageVariant::critical, QStringLiteral("critical")},
            {InlineMessageVariant::success, QStringLiteral("success")},
            {InlineMessageVariant::unavailable, QStringLiteral("unavailable")},
            {InlineMessageVariant::warning, QStringLiteral("warning")}};
    // Two sizes by four variants give eight messages in two rows, with keys from
    // "inline.medium.critical" to "inline.small.warning".
    for (InlineMessageSize size : {InlineMessageSize::medium, InlineMessageSize::small}) {
        // On the first pass the list still holds the banners; without this they would be passed to
        // a row a second time.
        items.clear();
        const QString sizeName
            = size == InlineMessageSize::small ? QStringLiteral("small") : QStringLiteral("medium");
        for (const auto &[variant, name] : messages) {
            auto *message = new InlineMessage(variant, QStringLiteral("Inline ") + name);
            message->size(size);
            items << named(QStringLiteral("inline.%1.%2").arg(sizeName, name), message);
        }
        row(box, items);
    }
}

void FeedbackGallery::addProgress()
{
    QWidget *box = section(QStringLiteral("Progress and placeholders"));
    const std::pair<ProgressBarVariant, QString> variants[]
        = {{ProgressBarVariant::success, QStringLiteral("success")},
            {ProgressBarVariant::accent, QStringLiteral("accent")},
            {ProgressBarVariant::danger, QStringLiteral("danger")},
            {ProgressBarVariant::severe, QStringLiteral("severe")},
            {ProgressBarVariant::attention, QStringLiteral("attention")},
            {ProgressBarVariant::neutral, QStringLiteral("neutral")}};
    QList<QWidget *> items;
    for (const auto &[variant, name] : variants) {
        auto *bar = new ProgressBar(50);
        bar->variant(variant);
        items << named(QStringLiteral("progress.") + name, holder(150, bar));
    }
    row(box, items);
    items.clear();
    const std::pair<ProgressBarSize, QString> sizes[]
        = {{ProgressBarSize::small, QStringLiteral("small")},
            {ProgressBarSize::default_, QStringLiteral("default")},
            {ProgressBarSize::large, QStringLiteral("large")}};
    for (const auto &[size, name] : sizes) {
        // All three bars get the same arguments, so the size is the only difference between them.
        auto *bar = new ProgressBar(1, 3);
        bar->barSize(size);
        items << named(QStringLiteral("progress.size.") + name, holder(300, bar));
    }
    row(box, items);
    auto *labelled = new Placeholder(240, 40);
    labelled->label(QStringLiteral("Chart"));
    // The full placeholder passes an empty width, {}, and takes its 300 pixels from the holder.
    // The other two state their own widths, 120 and 240, and need no holder.
    row(box,
        {named(QStringLiteral("placeholder.fixed"), new Placeholder(120, 40)),
            named(QStringLiteral("placeholder.labelled"), labelled),
            named(QStringLiteral("placeholder.full"), holder(300, new Placeholder({}, 40)))});
}

void FeedbackGallery::addSpinners()
{
    QWidget *box = section(QStringLiteral("Spinners"));
    const std::pair<SpinnerSize, QString> sizes[] = {{SpinnerSize::small, QStringLiteral("small")},
        {SpinnerSize::medium, QStringLiteral("medium")},
        {SpinnerSize::large, QStringLiteral("large")}};
    QList<QWidget *> items;
    for (const auto &[size, name] : sizes) {
        auto *spinner = new Spinner;
        spinner->size(size);
        items << named(QStringLiteral("spinner.") + name, spinner);
    }
    row(box, items);
}

void FeedbackGallery::addSkeletons()
{
    QWidget *box = section(QStringLiteral("Skeleton text and avatars"));
    auto *lines = new SkeletonText;
    // The limit of 200 is below the holder's 300, so it is this limit and not the holder that the
    // sample shows.
    lines->lines(3).maxWidth(200);
    auto *title = new SkeletonText;
    title->size(SkeletonTextSize::titleLarge);
    row(box,
        {named(QStringLiteral("skeletonText.lines"), holder(300, lines)),
            named(QStringLiteral("skeletonText.title"), holder(200, title))});
    QList<QWidget *> avatars;
    // Circle and square alternate, so four sizes give eight avatars. The key ends in the
    // enumerator's integer value, so changing that value also changes the key.
    for (AvatarSize::Case size :
        {AvatarSize::s20, AvatarSize::s32, AvatarSize::s64, AvatarSize::s96}) {
        auto *circle = new SkeletonAvatar;
        circle->size(size);
        avatars << named(QStringLiteral("skeletonAvatar.circle.%1").arg(int(size)), circle);
        auto *square = new SkeletonAvatar;
        square->size(size).square();
        avatars << named(QStringLiteral("skeletonAvatar.square.%1").arg(int(size)), square);
    }
    row(box, avatars);
    // This helper object is local and is destroyed when the function returns, while the widgets it
    // made live on in the page. They must not keep a pointer or reference to it.
    const SkeletonPatterns patterns(theme());
    row(box,
        {named(QStringLiteral("skeleton.listItem"), holder(300, patterns.listItem())),
            named(QStringLiteral("skeleton.comment"), holder(300, patterns.comment())),
            named(QStringLiteral("skeleton.profileCard"), holder(300, patterns.profileCard()))});
    row(box,
        {named(QStringLiteral("skeleton.tableRow"), holder(560, patterns.tableRow())),
            named(QStringLiteral("skeleton.repositoryCard"),
                holder(400, patterns.repositoryCard()))});
}

} // namespace HUI
