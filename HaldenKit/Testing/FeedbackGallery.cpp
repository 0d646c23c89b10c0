#include "HaldenKit/Testing/FeedbackGallery.h"

#include "HaldenKit/Components/SkeletonAvatar.h"
#include "HaldenKit/Components/SkeletonText.h"
#include "HaldenKit/Components/Spinner.h"

#include <QVBoxLayout>

namespace HUI {

namespace {

// A fixed-width holder, so width-filling samples show at a known width.
QWidget *holder(int width, QWidget *content)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    box->setFixedWidth(width);
    return box;
}

} // namespace

FeedbackGallery::FeedbackGallery(QWidget *parent)
    : GalleryPage(QStringLiteral("Feedback"), parent)
{
    addSpinners();
    addSkeletons();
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
    lines->lines(3).maxWidth(200);
    auto *title = new SkeletonText;
    title->size(SkeletonTextSize::titleLarge);
    row(box, {named(QStringLiteral("skeletonText.lines"), holder(300, lines)),
                 named(QStringLiteral("skeletonText.title"), holder(200, title))});
    QList<QWidget *> avatars;
    for (AvatarSize::Case size : {AvatarSize::s20, AvatarSize::s32, AvatarSize::s64,
             AvatarSize::s96}) {
        auto *circle = new SkeletonAvatar;
        circle->size(size);
        avatars << named(QStringLiteral("skeletonAvatar.circle.%1").arg(int(size)), circle);
        auto *square = new SkeletonAvatar;
        square->size(size).square();
        avatars << named(QStringLiteral("skeletonAvatar.square.%1").arg(int(size)), square);
    }
    row(box, avatars);
}

} // namespace HUI
