#pragma once
// Screenshots of the primary window.
//
// A system asks for one with request_screenshot(world, handler). The video
// back end reads the window's frame after it has drawn the cameras and the
// handler is called with the world and the image (8-bit RGBA, rows top to
// bottom), at the end of that frame or a later one; the commands it queues
// are applied right after it. Every request pending at one drawing gets the
// same image. A back end that never draws (the null one) never answers.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/world.hpp"

namespace kq::engine {

struct ScreenshotImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, sRGB-encoded
};

using ScreenshotHandler = std::move_only_function<void(World&, const ScreenshotImage&)>;

struct ScreenshotRequests {
    std::vector<ScreenshotHandler> pending;   // waiting for the next drawing
    std::vector<ScreenshotHandler> captured;  // waiting for delivery with `image`
    ScreenshotImage image;

    ScreenshotRequests() = default;
    ScreenshotRequests(ScreenshotRequests&&) = default;
    ScreenshotRequests& operator=(ScreenshotRequests&&) = default;
};

void request_screenshot(World& world, ScreenshotHandler handler);
// Calls the handlers of the captured image (run_frame does this).
void deliver_screenshots(World& world);

}  // namespace kq::engine
