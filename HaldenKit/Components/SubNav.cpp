/*
 * Arranges links in a strip and tells them where they stand and when the selection changes. The
 * selection itself stays behind the binding, whose writes are turned into the selectionChanged
 * signal. Adding a widget lays it out first and then renumbers the links, because a link's outline
 * depends on its neighbours.
 */
#include "HaldenKit/Components/SubNav.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Components/NearestAncestor.h"
#include "HaldenKit/Components/SubNavLink.h"

#include <QHBoxLayout>

namespace HUI {

SubNavLinkPosition subNavLinkPosition(int index, int count)
{
    if (count <= 0 || index < 0 || index >= count) {
        return SubNavLinkPosition::middle;
    }
    // Tested before index 0, so that a lone link is not taken for the first of several.
    if (count == 1) {
        return SubNavLinkPosition::only;
    }
    if (index == 0) {
        return SubNavLinkPosition::first;
    }
    return index == count - 1 ? SubNavLinkPosition::last : SubNavLinkPosition::middle;
}

SubNav::SubNav(SubNavSelectionBinding selection, QWidget *parent)
    : ThemedWidget(parent)
    , binding(std::move(selection))
    , links(new QHBoxLayout)
    , row(new QHBoxLayout(this))
{
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(0);
    row->addLayout(links);
    // Actions are appended after this stretch, which pushes them to the trailing edge.
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (binding.observe) {
        binding.observe(this, [this] { emit selectionChanged(); });
    }
    describeAccessible(this,
        {.role = QAccessible::Grouping,
            .name = [this] { return accessibleLabel(); },
            .ignoresChildren = false});
}

SubNav &SubNav::addWidget(QWidget *widget)
{
    links->addWidget(widget, 0, Qt::AlignVCenter);
    // Earlier links change as well: an only link becomes first, a last one becomes middle.
    placeLinks();
    return *this;
}

SubNav &SubNav::actions(QWidget *actions)
{
    // Deleting the old area also takes it out of the row; on the first call the pointer is null
    // and nothing happens.
    delete actionArea;
    actionArea = actions;
    row->addWidget(actions, 0, Qt::AlignVCenter);
    return *this;
}

SubNav &SubNav::ariaLabel(const QString &text)
{
    label = text;
    return *this;
}

SubNav *SubNav::nearest(const QWidget *widget)
{
    return nearestAncestor<SubNav>(widget);
}

void SubNav::placeLinks()
{
    std::vector<SubNavLink *> found;
    for (int i = 0; i < links->count(); ++i) {
        // Other widgets are skipped, so a link, a divider and a link are numbered first and last.
        if (auto *link = qobject_cast<SubNavLink *>(links->itemAt(i)->widget())) {
            found.push_back(link);
        }
    }
    for (size_t i = 0; i < found.size(); ++i) {
        found[i]->setPosition(subNavLinkPosition(int(i), int(found.size())));
    }
}

} // namespace HUI
