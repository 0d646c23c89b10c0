/*
 * Gives the repaint batching two callbacks that share ownership of one X11 backlog tracker;
 * without a tracker it installs nothing.
 */
#include "app/services/DisplayBacklog.h"

#include "HaldenKit/Components/RepaintBatch.h"
#include "platform/x11/X11ServerBacklog.h"

#include <memory>

void installDisplayBacklog()
{
    std::shared_ptr<X11ServerBacklog> server = X11ServerBacklog::forApplication();
    if (!server) {
        return;
    }
    HUI::RepaintBatch::setDisplayBacklog(
        {.mark = [server] { server->mark(); }, .behind = [server] { return server->behind(); }});
}
