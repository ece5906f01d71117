/*
 * Queues screenshot handlers in a resource created on the first request, and later hands the
 * captured image to those that were moved from pending to captured.
 */
#include "engine/screenshot.hpp"

#include <utility>

namespace kq::engine {

void request_screenshot(World& world, ScreenshotHandler handler) {
    if (!world.has_resource<ScreenshotRequests>()) world.insert_resource(ScreenshotRequests{});
    world.resource_mut<ScreenshotRequests>().bypass_change_detection().pending.push_back(std::move(handler));
}

void deliver_screenshots(World& world) {
    auto requests = world.resource_mut<ScreenshotRequests>();
    if (!requests || requests.get().captured.empty()) return;
    // Handlers and image are moved out of the resource first, so a handler that touches it cannot
    // disturb this loop.
    std::vector<ScreenshotHandler> handlers = std::move(requests.bypass_change_detection().captured);
    requests.bypass_change_detection().captured.clear();
    const ScreenshotImage image = std::move(requests.bypass_change_detection().image);
    for (ScreenshotHandler& handler : handlers) {
        handler(world, image);
        world.apply_commands();
    }
}

}  // namespace kq::engine
