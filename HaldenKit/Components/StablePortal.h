#pragma once

#include "HaldenKit/Components/Portal.h"

namespace HUI {

// A portal under the caller's id, so the caller knows what the container holds for it and the
// id stays fixed while the content is shown. A select keeps the id in its state and gives its
// portal a fresh one after every close: each opening hands the menu layer over under an id
// never used before, and nothing a late observer does under the old id can reach the new one.
//
//     auto *portal = new HUI::StablePortal(menuId, menuLayer, this);
//     portal->show();                    // the container holds menuLayer under menuId
//     portal->hide();                    // and drops it
//     portal->setId(QUuid::createUuid()); // the next showing goes under a new id
class StablePortal : public Portal
{
    Q_OBJECT
public:
    explicit StablePortal(const QUuid &id, QWidget *content = nullptr, QWidget *parent = nullptr);

    // Takes effect at once: a mounted content moves to the new id.
    using Portal::setId;

private:
    // A stable portal runs nothing when it mounts; its owner knows when it shows it.
    using Portal::onMount;
};

} // namespace HUI

// The same portal outside the namespace, for code that names the library's portals plainly.
class StablePortal : public HUI::StablePortal
{
    Q_OBJECT
public:
    using HUI::StablePortal::StablePortal;
};
