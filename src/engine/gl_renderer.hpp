#pragma once
// The OpenGL 3.3 core renderer. It needs a current context (the SDL video
// back end makes one) and draws what engine/render.hpp describes.
//
// Each frame render() uploads the images, meshes and materials whose asset
// version it has not seen (and frees those that were removed), draws every
// active camera into its target, and answers pending screenshot requests
// from the window frame. The window frame is an sRGB-encoded texture of the
// window's size; present() copies it to the context's default framebuffer.
//
// What costs a software rasteriser little: an image whose new version holds
// the pixels it had is not uploaded again, and of one that changed only the
// rows from the first to the last changed one are. A frame drawn from the
// same cameras, drawables, assets, clear colour and window size as the one
// before keeps the window frame's picture and draws nothing, unless a
// target's first camera leaves its colour as it was (a picture that builds
// on the last one is drawn every frame). present() is a plain copy of texels;
// when the window frame would be the WindowPicture alone (no window camera,
// no screenshot asked for), present() copies the picture to the screen
// itself and the window frame is not drawn.

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>

#include "base/error.hpp"
#include "engine/screenshot.hpp"
#include "engine/world.hpp"

namespace kq::engine {

struct RenderStats {
    std::uint64_t image_uploads = 0;  // since the renderer was made
    std::uint64_t mesh_uploads = 0;
    std::uint64_t frames_reused = 0;  // frames that kept the last frame's picture
    std::uint64_t presents = 0;       // frames copied to the default framebuffer
    std::uint32_t cameras_drawn = 0;  // in the last frame
    std::uint32_t draw_calls = 0;     // in the last frame
};

class Renderer {
public:
    // Fails when the current context is not OpenGL 3.3 or a shader does not
    // build.
    static Result<std::unique_ptr<Renderer>> create();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void render(World& world, glm::uvec2 window_size);
    // Draws the window frame into the default framebuffer of the given size.
    void present(glm::uvec2 drawable_size);
    // Waits until the frame's drawing is done, in place of presenting it (for
    // a surface that nothing shows, where no swap paces the frames: Mesa's
    // software rasteriser would queue frame after frame, and its memory grew
    // by some 40 MB).
    void finish();
    // The window frame as 8-bit RGBA, rows from the top.
    ScreenshotImage read_window_frame() const;
    const RenderStats& stats() const { return stats_; }

    struct State;

private:
    Renderer();
    std::unique_ptr<State> state_;
    RenderStats stats_;
};

}  // namespace kq::engine
