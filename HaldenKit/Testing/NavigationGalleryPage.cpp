#include "HaldenKit/Testing/NavigationGalleryPage.h"

#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Link.h"
#include "HaldenKit/Components/LinkButton.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace HUI {

NavigationGalleryPage::NavigationGalleryPage(QWidget *parent)
    : GalleryPage(QStringLiteral("Navigation"), parent)
{
    addDividers();
    addLinks();
}

void NavigationGalleryPage::addDividers()
{
    QWidget *box = section(QStringLiteral("Divider"));
    auto *sample = new QWidget;
    sample->setFixedSize(300, 40);
    auto *row = new QHBoxLayout(sample);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new Text(QStringLiteral("Left")));
    row->addWidget(named(QStringLiteral("divider.vertical"),
        new Divider(Divider::Orientation::vertical)));
    row->addWidget(new Text(QStringLiteral("Right")));
    place(box, sample);
    auto *across = new QWidget;
    across->setFixedWidth(300);
    auto *column = new QVBoxLayout(across);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Text(QStringLiteral("Above")));
    column->addWidget(named(QStringLiteral("divider.horizontal"), new Divider));
    column->addWidget(new Text(QStringLiteral("Below")));
    place(box, across);
}

void NavigationGalleryPage::addLinks()
{
    QWidget *box = section(QStringLiteral("Link"));
    auto *plain = named(QStringLiteral("link.plain"), new Link(QStringLiteral("Plain link"), [] {}));
    auto *inlined = new Link(QStringLiteral("Inline link"), [] {});
    inlined->inline_();
    auto *muted = new Link(QStringLiteral("Muted link"), [] {});
    muted->muted().trailingVisual(new Icon(Icon::chevronDown()));
    auto *visuals = new Link(QStringLiteral("With visuals"), [] {});
    visuals->leadingVisual(new Icon(Icon::link())).trailingVisual(new Icon(Icon::arrowRight()));
    row(box, {plain, inlined, muted, visuals});

    QList<QWidget *> buttons;
    for (const ButtonSize size : {ButtonSize::small, ButtonSize::medium, ButtonSize::large}) {
        auto *button = new LinkButton(QStringLiteral("Link button"), [] {});
        button->size(size).underline(LinkButtonUnderline::always);
        buttons << button;
    }
    auto *disabled = new LinkButton(QStringLiteral("Disabled"), [] {});
    disabled->underline(LinkButtonUnderline::always);
    disabled->setEnabled(false);
    buttons << named(QStringLiteral("linkButton.disabled"), disabled);
    row(box, buttons);
}

} // namespace HUI
