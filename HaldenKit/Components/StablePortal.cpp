/*
 * Constructs a portal under the caller's id; null content leaves it unset.
 */
#include "HaldenKit/Components/StablePortal.h"

namespace HUI {

StablePortal::StablePortal(const QUuid &id, QWidget *content, QWidget *parent) : Portal(id, parent)
{
    if (content) {
        setContent(content);
    }
}

} // namespace HUI
