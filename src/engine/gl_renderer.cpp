/*
 * Draws a world's sprites and meshes with OpenGL and puts the result on the screen. render() first
 * brings the GL copies of images and meshes up to date, then gathers what is visible into a flat
 * list, sorts the cameras and draws for each one the entries on its layers, into an image or an
 * offscreen window frame. present() copies that frame, or one picture directly, to the default
 * framebuffer. Between the two calls State carries the GL objects, the route to the screen and a
 * key of the last frame, by which an unchanged frame is not drawn again. The GL context must be
 * current from creation to destruction.
 */
#include "engine/gl_renderer.hpp"

#include <algorithm>
#include <array>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/render.hpp"
#include "engine/transform.hpp"

namespace kq::engine {

namespace {

// The attribute locations 0 to 3 must agree with the order and sizes in upload_mesh_data(). The
// normal is declared but takes no part in the result.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_clip_from_local;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_clip_from_local * vec4(a_position, 1.0);
}
)";

// Colours are computed in linear light unless u_reencode restores the stored values. encode()
// picks the straight line below 0.0031308 and the power curve from there on, for each channel by
// itself. soft_clip() leaves values up to 0.8 alone and bends higher ones towards 1: an input of
// 1.0 gives 0.8 + 0.2 * (1 - exp(-1)), about 0.926. Modes 2 to 4 leave the shader multiplied by
// alpha, which the factors in set_blend() rely on.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform vec4 u_base_color;
uniform int u_has_texture;
uniform sampler2D u_texture;
uniform int u_alpha_mode;  // 0 opaque, 1 mask, 2 blend, 3 add, 4 multiply
uniform float u_cutoff;
uniform int u_tonemap;     // 0 none, 1 soft clip
uniform int u_reencode;    // the texture's stored values: its decoded texels encoded again
out vec4 frag;
vec3 encode(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
vec3 soft_clip(vec3 c) {
    vec3 over = max(c - 0.8, 0.0);
    return min(c, 0.8) + 0.2 * (1.0 - exp(-over / 0.2));
}
void main() {
    vec4 c = u_base_color * v_color;
    if (u_has_texture != 0) {
        vec4 t = texture(u_texture, v_uv);
        if (u_reencode != 0) t.rgb = encode(t.rgb);
        c *= t;
    }
    if (u_alpha_mode == 1 && c.a < u_cutoff) discard;
    vec3 rgb = u_tonemap == 1 ? soft_clip(c.rgb) : c.rgb;
    if (u_alpha_mode <= 1)
        frag = vec4(rgb, 1.0);
    else
        frag = vec4(rgb * c.a, c.a);  // premultiplied
}
)";

// One triangle that covers the viewport, made from the vertex number without any buffer. Vertices
// 0, 1 and 2 give p = (0,0), (2,0) and (0,2), so the clip positions are (-1,-1), (3,-1) and
// (-1,3), and the visible part has v_uv from 0 to 1.
constexpr const char* kPresentVertex = R"(#version 330 core
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Copies texels: window pixel (x, y) takes the texel ((x, y) - origin) /
// scale of the source. With the source's sRGB decoding skipped and sRGB
// writes off, the stored bytes pass unchanged.
constexpr const char* kCopyFragment = R"(#version 330 core
uniform sampler2D u_source;
uniform vec2 u_origin;
uniform float u_scale;
out vec4 frag;
void main() {
    vec2 texel = floor((gl_FragCoord.xy - u_origin) / u_scale) + 0.5;
    frag = texture(u_source, texel / vec2(textureSize(u_source, 0)));
}
)";

// The window frame decoded by the sampler and encoded again, for drivers
// that cannot skip the decoding.
constexpr const char* kPresentFragment = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_frame;
out vec4 frag;
vec3 encode(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
    vec4 c = texture(u_frame, v_uv);  // decoded from sRGB by the sampler
    frag = vec4(encode(c.rgb), c.a);
}
)";

// Returns a shader the caller must delete. On failure the shader is deleted here and the error
// carries the driver's log, cut to 1023 characters and the terminator.
Result<GLuint> compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        return invalid_data("shader does not compile: {}", log);
    }
    return shader;
}

// Builds a program the caller owns. No shader object outlives the call, whichever way it ends.
Result<GLuint> link(const char* vertex, const char* fragment) {
    KQ_TRY(const GLuint vs, compile(GL_VERTEX_SHADER, vertex));
    // Kept in a variable rather than passed to KQ_TRY, because the vertex shader has to be deleted
    // before an early return.
    auto fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (!fs) {
        glDeleteShader(vs);
        return std::unexpected(fs.error());
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, *fs);
    glLinkProgram(program);
    // While attached, a shader is only flagged for deletion; GL drops it together with the
    // program. Deleting here therefore covers both the good and the failed link.
    glDeleteShader(vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        return invalid_data("shader program does not link: {}", log);
    }
    return program;
}

// The GL side of one image, also used for the window frame. A nonzero fbo is what tells a render
// target from an uploaded texture throughout the renderer. A fresh entry has version 0, so
// sync_images() would take an asset of version 0 as already uploaded.
struct GpuImage {
    std::uint64_t version = 0;
    GLuint texture = 0;
    GLuint fbo = 0;  // when a camera renders into it
    GLuint depth = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ImageFormat format = ImageFormat::Rgba8Srgb;
    ImageSampler sampler = ImageSampler::Nearest;
    std::vector<std::uint8_t> uploaded;  // the pixels in the texture, to find what a new version changed
};

// The GL side of one mesh. A count of 0 means there is nothing to draw, and collect_drawables()
// skips such a mesh even when its buffers exist.
struct GpuMesh {
    std::uint64_t version = 0;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    GLsizei count = 0;
};

// Orders handles by index, then by generation, so that they can be map keys: (3, gen 1) comes
// before (3, gen 2), which comes before (4, gen 0). Comparing the generation too keeps a reused
// index from finding the GL object of the asset that had it before.
template <typename T>
struct HandleLess {
    bool operator()(Handle<T> a, Handle<T> b) const {
        return a.index != b.index ? a.index < b.index : a.generation < b.generation;
    }
};

// Deletes whatever exists and resets the record, so a second call does nothing. The reset also
// clears the version and the uploaded pixels; a caller that goes on using the entry must set the
// version again.
void free_image(GpuImage& g) {
    if (g.fbo) glDeleteFramebuffers(1, &g.fbo);
    if (g.depth) glDeleteRenderbuffers(1, &g.depth);
    if (g.texture) glDeleteTextures(1, &g.texture);
    g = GpuImage{};
}

void free_mesh(GpuMesh& g) {
    if (g.ebo) glDeleteBuffers(1, &g.ebo);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    g = GpuMesh{};
}

// Builds a colour texture with a depth buffer and a framebuffer around it.
void make_target(GpuImage& g, std::uint32_t width, std::uint32_t height) {
    // The old names are overwritten, so the record must have been freed first. The new texture
    // holds undefined pixels until something clears or draws it, and both it and the framebuffer
    // stay bound on return.
    glGenTextures(1, &g.texture);
    glBindTexture(GL_TEXTURE_2D, g.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &g.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
    // The depth format carries stencil bits as well, which is why it is attached below at the
    // combined depth-stencil point.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glGenFramebuffers(1, &g.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
    g.width = width;
    g.height = height;
}

// One draw call with its state resolved to GL names and plain values, so that drawing needs no
// more lookups in the world. The comparison is part of FrameKey: a moved, recoloured or reordered
// entry makes the frame count as new.
struct Drawable {
    GLuint vao = 0;
    GLsizei count = 0;
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    GLuint texture = 0;
    bool texture_srgb = false;  // its texels are stored sRGB-encoded
    AlphaMode mode = AlphaMode::Opaque;
    float cutoff = 0.5f;
    bool cull = false;
    RenderLayers layers;

    bool operator==(const Drawable&) const = default;
};

// Borrows the camera's components from the query in render(), so it must not outlive that call.
// CameraKey copies the values instead, since it has to last until the next frame.
struct CameraItem {
    const Camera* camera = nullptr;
    const Projection* projection = nullptr;
    glm::mat4 world_from_view{1.0f};
    RenderLayers layers;
    std::size_t sequence = 0;
};

// Everything a frame's picture is drawn from. Two frames with equal keys draw
// the same picture, as long as each target's first camera clears its colour
// (otherwise the picture builds on the one before).
struct CameraKey {
    int order = 0;
    RenderTarget target;
    ClearColorConfig clear;
    std::optional<SubCameraView> sub_view;
    Tonemapping tonemapping = Tonemapping::None;
    bool stored_colours = false;
    Projection projection;
    glm::mat4 world_from_view{1.0f};
    RenderLayers layers;

    bool operator==(const CameraKey&) const = default;
};

struct FrameKey {
    glm::uvec2 window_size{0};
    Color clear_default;
    // The two counters catch changes that the drawables cannot show: new pixels or vertices may be
    // uploaded under the same GL name, which leaves each Drawable equal.
    std::uint64_t image_changes = 0;
    std::uint64_t mesh_changes = 0;
    std::optional<WindowPicture> picture;
    // Part of the key because the two routes leave different results behind. When a screenshot is
    // asked for after a direct frame, this flag flips, the keys differ and the window frame really
    // gets drawn.
    bool direct = false;             // the picture went to the screen without the window frame
    std::vector<CameraKey> cameras;  // in drawing order
    std::vector<Drawable> drawables;

    bool operator==(const FrameKey&) const = default;
};

// Prefers the world matrix in GlobalTransform, falls back to the entity's own Transform, and gives
// the identity when it has neither. Cameras are placed by the same rule.
glm::mat4 placement(World& world, Entity e) {
    if (const auto* g = world.get<GlobalTransform>(e)) return g->matrix;
    if (const auto* t = world.get<Transform>(e)) return t->matrix();
    return glm::mat4(1.0f);
}

// An entity is shown unless its own Visibility is Hidden or its InheritedVisibility says no. An
// entity with neither component is visible.
bool visible(World& world, Entity e) {
    if (const auto* v = world.get<Visibility>(e); v && *v == Visibility::Hidden) return false;
    if (const auto* iv = world.get<InheritedVisibility>(e); iv && !iv->visible) return false;
    return true;
}

}  // namespace

struct Renderer::State {
    GLuint program = 0;
    GLint u_clip_from_local = -1, u_base_color = -1, u_has_texture = -1, u_texture = -1, u_alpha_mode = -1,
          u_cutoff = -1, u_tonemap = -1, u_reencode = -1;
    GLuint present_program = 0;  // without sRGB decode skipping
    GLuint copy_program = 0;
    GLint u_copy_source = -1, u_copy_origin = -1, u_copy_scale = -1;
    bool skip_decode = false;  // the driver can skip the sRGB decoding of a texture
    // The copy's sampler, which skips the decoding when the driver can. A
    // sampler rather than the texture's own parameter set and reset around
    // each copy: Mesa's software driver keeps a new view of the texture for
    // every such change, and the memory grew by the picture's size a frame.
    GLuint copy_sampler = 0;
    GLuint present_vao = 0;
    GpuMesh quad;
    GpuImage window;
    // The maps are ordered trees whose nodes stay in place on insertion. render() uses this when
    // it keeps pointers to entries for the length of a frame.
    std::map<Handle<Image>, GpuImage, HandleLess<Image>> images;
    std::map<Handle<Mesh>, GpuMesh, HandleLess<Mesh>> meshes;
    // Starts at the largest value rather than 0, so that the first sync is not skipped when the
    // store's counter is still 0.
    std::uint64_t image_changes = ~std::uint64_t{0};
    std::uint64_t mesh_changes = ~std::uint64_t{0};
    std::vector<Drawable> drawables;
    std::optional<FrameKey> last_frame;  // of the picture in the window frame; none when it cannot be reused
    // A window frame that is the window picture alone goes to the screen
    // straight from the picture: present() clears with `clear` (encoded) and
    // copies the picture's texels, and the window frame is left as it was.
    struct DirectPicture {
        GLuint texture = 0;
        glm::ivec2 origin{0};
        glm::ivec2 size{0};
        int scale = 1;
        std::array<float, 4> clear{};
    };
    // Set by draw_cameras() and kept while frames are reused, so that present() can show the same
    // picture again. It is reset before each real draw; otherwise a frame drawn into the window
    // frame would be hidden by an old direct picture.
    std::optional<DirectPicture> direct;
};

Renderer::Renderer() : state_(std::make_unique<State>()) {}

// Needs the context the objects were made in. The zero checks let it clean up after a create()
// that stopped half-way, for example when the second program did not link.
Renderer::~Renderer() {
    State& s = *state_;
    for (auto& [h, g] : s.images) free_image(g);
    for (auto& [h, g] : s.meshes) free_mesh(g);
    free_image(s.window);
    free_mesh(s.quad);
    if (s.present_vao) glDeleteVertexArrays(1, &s.present_vao);
    if (s.program) glDeleteProgram(s.program);
    if (s.present_program) glDeleteProgram(s.present_program);
    if (s.copy_program) glDeleteProgram(s.copy_program);
    if (s.copy_sampler) glDeleteSamplers(1, &s.copy_sampler);
}

namespace {

// Interleaves the mesh into 12 floats a vertex: position 3, normal 3, uv 2, colour 4. Attribute
// lists shorter than the positions are filled up with the normal (0,0,1), uv (0,0) and white, so a
// mesh with positions alone still draws.
void upload_mesh_data(GpuMesh& g, const Mesh& mesh) {
    std::vector<float> vertices;
    vertices.reserve(mesh.positions.size() * 12);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const glm::vec3 p = mesh.positions[i];
        const glm::vec3 n = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 0, 1);
        const glm::vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0);
        const glm::vec4 c = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    }
    std::vector<std::uint32_t> indices = mesh.indices;
    // A mesh without indices gets 0, 1, 2 and so on, because drawing goes through glDrawElements
    // for meshes of both kinds.
    if (indices.empty()) {
        indices.resize(mesh.positions.size());
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
    }
    // The GL names are made once and kept over later uploads, so only the buffers' contents are
    // replaced for a new version.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    // The vertex array must be bound before the index buffer, because it records that binding and
    // the attribute layout. It is unbound at the end so that later buffer binds do not alter it.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    // The stride is 48 bytes, and the loop gives the attributes the offsets 0, 12, 24 and 32.
    const GLsizei stride = 12 * sizeof(float);
    const int sizes[4] = {3, 3, 2, 4};
    std::size_t offset = 0;
    for (GLuint a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
        offset += static_cast<std::size_t>(sizes[a]) * sizeof(float);
    }
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(indices.size());
}

}  // namespace

Result<std::unique_ptr<Renderer>> Renderer::create() {
    // epoxy reports a version as major * 10 + minor, so 3.3 is 33, and a 2.1 context is refused
    // with "2.1" in the message. OpenGL ES is refused whatever its number.
    if (epoxy_is_desktop_gl() == 0 || epoxy_gl_version() < 33)
        return invalid_data("the renderer needs OpenGL 3.3 (the context offers {}.{})", epoxy_gl_version() / 10,
                            epoxy_gl_version() % 10);
    // Owned from here on, so an early return by KQ_TRY below runs the destructor and frees the
    // programs already linked.
    std::unique_ptr<Renderer> r(new Renderer());
    State& s = *r->state_;
    KQ_TRY(s.program, link(kVertexShader, kFragmentShader));
    KQ_TRY(s.present_program, link(kPresentVertex, kPresentFragment));
    KQ_TRY(s.copy_program, link(kPresentVertex, kCopyFragment));
    s.u_copy_source = glGetUniformLocation(s.copy_program, "u_source");
    s.u_copy_origin = glGetUniformLocation(s.copy_program, "u_origin");
    s.u_copy_scale = glGetUniformLocation(s.copy_program, "u_scale");
    s.skip_decode = epoxy_has_gl_extension("GL_EXT_texture_sRGB_decode");
    // Without the extension copy_sampler stays 0, and copies then use the texture's own
    // parameters, with the decoding undone by an sRGB write or by the present shader.
    if (s.skip_decode) {
        glGenSamplers(1, &s.copy_sampler);
        glSamplerParameteri(s.copy_sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(s.copy_sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(s.copy_sampler, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    }
    s.u_clip_from_local = glGetUniformLocation(s.program, "u_clip_from_local");
    s.u_base_color = glGetUniformLocation(s.program, "u_base_color");
    s.u_has_texture = glGetUniformLocation(s.program, "u_has_texture");
    s.u_texture = glGetUniformLocation(s.program, "u_texture");
    s.u_alpha_mode = glGetUniformLocation(s.program, "u_alpha_mode");
    s.u_cutoff = glGetUniformLocation(s.program, "u_cutoff");
    s.u_tonemap = glGetUniformLocation(s.program, "u_tonemap");
    s.u_reencode = glGetUniformLocation(s.program, "u_reencode");
    // Holds no attributes: the core profile demands a bound vertex array even when the vertex
    // shader works from gl_VertexID alone.
    glGenVertexArrays(1, &s.present_vao);
    // The sprite quad: a unit square around the origin, the image's top row
    // at the top.
    Mesh quad;
    quad.positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    quad.uvs = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    quad.indices = {0, 1, 2, 2, 1, 3};
    upload_mesh_data(s.quad, quad);
    return r;
}

namespace {

// Brings the GL textures in line with the asset store. The store's counter gives a quick way out
// when nothing changed; after that entries of removed assets are freed, and the rest are compared
// by version. An image without pixel data is a render target; one with data is a texture to
// upload.
void sync_images(Renderer::State& s, const Assets<Image>& images, RenderStats& stats) {
    if (images.changes() == s.image_changes) return;
    s.image_changes = images.changes();
    for (auto it = s.images.begin(); it != s.images.end();) {
        if (!images.contains(it->first)) {
            free_image(it->second);
            // erase() returns the next entry, so the loop advances in just one of the two
            // branches.
            it = s.images.erase(it);
        } else {
            ++it;
        }
    }
    images.for_each([&](Handle<Image> h, const Image& image) {
        GpuImage& g = s.images[h];
        const std::uint64_t version = images.version(h);
        if (g.version == version) return;
        g.version = version;
        const bool target = image.data.empty();
        // The image switched between having pixels and being a target. The old object is of the
        // wrong kind, so it is freed and the entry starts over; the version is stored again
        // because free_image() cleared it.
        if (g.texture && (g.fbo != 0) != target) {
            free_image(g);
            g.version = version;
        }
        if (target) {
            // A target of unchanged size keeps its texture, and with it what was last drawn into
            // it.
            if (g.fbo && g.width == image.width && g.height == image.height) return;
            ++stats.image_uploads;
            free_image(g);
            g.version = version;
            make_target(g, std::max(image.width, 1u), std::max(image.height, 1u));
            return;
        }
        // True when the data is exactly width * height * 4 bytes. Other sizes are never handed to
        // GL, which would read past the end of a short buffer; the texture is then allocated with
        // undefined contents.
        const bool whole = image.data.size() == std::size_t{image.width} * image.height * 4;
        // The texture can be updated in place only if size and format match and the pixels of the
        // last upload are known. The check on the uploaded size fails after an incomplete image,
        // which cleared that copy, and so forces a full upload.
        const bool same_shape = g.texture && !g.fbo && g.width == image.width && g.height == image.height &&
                                g.format == image.format && whole && g.uploaded.size() == image.data.size();
        if (same_shape && g.sampler == image.sampler && g.uploaded == image.data) return;  // new version, same pixels
        ++stats.image_uploads;
        if (!g.texture) glGenTextures(1, &g.texture);
        glBindTexture(GL_TEXTURE_2D, g.texture);
        // The rows lie without padding, so the alignment is set to 1 in place of GL's default of
        // 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (same_shape) {
            // Only the rows from the first to the last one that changed.
            const std::size_t row = std::size_t{image.width} * 4;
            // The changed rows are the half-open range [first, last). With 4 rows of which 1 and 2
            // differ, the first loop stops at 1 and the second at 3, and two rows are sent. If
            // just the sampler changed, the first loop runs to the height, the range is empty and
            // no pixels are sent.
            std::uint32_t first = 0;
            std::uint32_t last = image.height;
            while (first < last && std::equal(image.data.begin() + first * row, image.data.begin() + (first + 1) * row,
                                              g.uploaded.begin() + first * row))
                ++first;
            while (last > first && std::equal(image.data.begin() + (last - 1) * row, image.data.begin() + last * row,
                                              g.uploaded.begin() + (last - 1) * row))
                --last;
            if (last > first) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(first), static_cast<GLsizei>(image.width),
                                static_cast<GLsizei>(last - first), GL_RGBA, GL_UNSIGNED_BYTE,
                                image.data.data() + first * row);
            }
        } else {
            // The sRGB internal format makes the sampler decode texels to linear, while the plain
            // one returns them as stored.
            glTexImage2D(GL_TEXTURE_2D, 0, image.format == ImageFormat::Rgba8Srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8,
                         static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, whole ? image.data.data() : nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        const GLint filter = image.sampler == ImageSampler::Linear ? GL_LINEAR : GL_NEAREST;
        // Without mipmaps the minifying filter has to be set: GL's default expects a full mipmap
        // chain, and sampling would not work.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        g.width = image.width;
        g.height = image.height;
        g.format = image.format;
        g.sampler = image.sampler;
        if (whole) {
            // A full copy in main memory, as large as the image, is the price for comparing rows
            // at the next version.
            g.uploaded = image.data;
        } else {
            g.uploaded.clear();
        }
    });
}

// The same scheme as sync_images(): a quick way out by counter, then removed assets, then
// versions.
void sync_meshes(Renderer::State& s, const Assets<Mesh>& meshes, RenderStats& stats) {
    if (meshes.changes() == s.mesh_changes) return;
    s.mesh_changes = meshes.changes();
    for (auto it = s.meshes.begin(); it != s.meshes.end();) {
        if (!meshes.contains(it->first)) {
            free_mesh(it->second);
            it = s.meshes.erase(it);
        } else {
            ++it;
        }
    }
    meshes.for_each([&](Handle<Mesh> h, const Mesh& mesh) {
        GpuMesh& g = s.meshes[h];
        const std::uint64_t version = meshes.version(h);
        if (g.version == version) return;
        g.version = version;
        ++stats.mesh_uploads;
        if (!mesh.validate()) {
            // The version is already stored, so the mesh is not validated again until it changes.
            // Buffers from an earlier valid version stay allocated for reuse.
            g.count = 0;  // a malformed mesh draws nothing
            return;
        }
        upload_mesh_data(g, mesh);
    });
}

// Gives 0 for a handle without a texture. The shader then draws with the plain colour.
GLuint texture_of(const Renderer::State& s, Handle<Image> h) {
    const auto it = s.images.find(h);
    return it == s.images.end() ? 0 : it->second.texture;
}

// Render targets are sRGB textures too.
bool texture_srgb(const Renderer::State& s, Handle<Image> h) {
    const auto it = s.images.find(h);
    return it != s.images.end() && (it->second.fbo != 0 || it->second.format == ImageFormat::Rgba8Srgb);
}

// Rebuilds the list for the frame. It must run after the two syncs, since it copies GL names out
// of the maps. Sprites go in before meshes, and this order decides ties when blended entries have
// equal depth.
void collect_drawables(Renderer::State& s, World& world) {
    s.drawables.clear();
    const auto* images = world.resource<Assets<Image>>().ptr();
    const auto* materials = world.resource<Assets<Material>>().ptr();
    for (auto [e, sprite] : world.query<Entity, const Sprite>()) {
        if (!visible(world, e) || !images) continue;
        const Image* image = images->get(sprite.image);
        if (!image) continue;
        // Without a custom size one image pixel becomes one world unit before the entity's own
        // scale. The size is multiplied on the right, so it stretches the unit quad before
        // placement: a 32 by 16 image at scale 2 covers 64 by 32 units.
        const glm::vec2 size = sprite.custom_size.value_or(glm::vec2(image->width, image->height));
        Drawable d;
        d.vao = s.quad.vao;
        d.count = s.quad.count;
        d.model = glm::scale(placement(world, e), glm::vec3(size, 1.0f));
        d.color = sprite.color.to_vec4();
        d.texture = texture_of(s, sprite.image);
        d.texture_srgb = texture_srgb(s, sprite.image);
        d.mode = AlphaMode::Blend;
        if (const auto* layers = world.get<RenderLayers>(e)) d.layers = *layers;
        s.drawables.push_back(d);
    }
    for (auto [e, mesh, material] : world.query<Entity, const Mesh3d, const MeshMaterial>()) {
        if (!visible(world, e) || !materials) continue;
        const auto gm = s.meshes.find(mesh.mesh);
        const Material* m = materials->get(material.material);
        // Skips meshes that are unknown, empty or malformed, and those whose material is not in
        // the store.
        if (gm == s.meshes.end() || gm->second.count == 0 || !m) continue;
        Drawable d;
        d.vao = gm->second.vao;
        d.count = gm->second.count;
        d.model = placement(world, e);
        d.color = m->base_color.to_vec4();
        if (m->base_color_texture) {
            d.texture = texture_of(s, *m->base_color_texture);
            d.texture_srgb = texture_srgb(s, *m->base_color_texture);
        }
        d.mode = m->alpha_mode;
        d.cutoff = m->alpha_cutoff;
        d.cull = m->cull_back_faces;
        if (const auto* layers = world.get<RenderLayers>(e)) d.layers = *layers;
        s.drawables.push_back(d);
    }
}

// Sets the factors for colours already multiplied by alpha in the fragment shader. Except in Blend
// mode, the target's alpha is left as it was.
void set_blend(AlphaMode mode) {
    switch (mode) {
        case AlphaMode::Opaque:
        case AlphaMode::Mask: glDisable(GL_BLEND); return;
        case AlphaMode::Blend:
            glEnable(GL_BLEND);
            // The result is src + dst * (1 - a). The source is not multiplied by alpha again,
            // since the shader has done it.
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            return;
        case AlphaMode::Add:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            return;
        case AlphaMode::Multiply:
            glEnable(GL_BLEND);
            // The result is dst * (rgb * a + 1 - a), so alpha fades the effect: with rgb 0.5 and a
            // 1 the target is halved, with a 0.5 it keeps 0.75, and with a 0 it stays as it is.
            glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            return;
    }
}

}  // namespace

namespace {

// Draws the texels of `texture` over the current viewport, `scale` window
// pixels a texel from `origin` (window pixels from the lower left), as
// stored: sRGB writes must be off when the driver skips the decoding, and
// on otherwise (the sampler decodes, the target encodes).
void copy_texels(const Renderer::State& s, GLuint texture, glm::ivec2 origin, int scale) {
    glUseProgram(s.copy_program);
    glUniform1i(s.u_copy_source, 0);
    glUniform2f(s.u_copy_origin, static_cast<float>(origin.x), static_cast<float>(origin.y));
    glUniform1f(s.u_copy_scale, static_cast<float>(scale));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The decoding is skipped by the sampler (texelFetch would decode anyway).
    if (s.copy_sampler) glBindSampler(0, s.copy_sampler);
    glBindVertexArray(s.present_vao);
    // Covers the viewport set by the caller, which therefore limits the area the copy touches.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    if (s.copy_sampler) glBindSampler(0, 0);
}

// The window picture's place: the largest whole factor up to its scale that
// fits the window (at least 1), centred.
struct PictureRect {
    glm::ivec2 origin{0};
    glm::ivec2 size{0};
    int scale = 1;
};

// The integer divisions give the whole factors that fit. A 320 by 240 picture with wanted scale 4
// in a 1000 by 700 window gets min(4, 3, 2) = 2, a size of 640 by 480 and the origin (180, 110).
// In a 200 by 100 window the quotients are 0, the scale is held at 1 and the origin becomes (-60,
// -70), so the middle of the picture shows.
PictureRect picture_rect(const GpuImage& picture, std::uint32_t wanted_scale, glm::uvec2 window) {
    std::uint32_t k = std::max(wanted_scale, 1u);
    k = std::min({k, window.x / std::max(picture.width, 1u), window.y / std::max(picture.height, 1u)});
    k = std::max(k, 1u);
    PictureRect r;
    r.scale = static_cast<int>(k);
    r.size = glm::ivec2(static_cast<int>(picture.width * k), static_cast<int>(picture.height * k));
    r.origin = (glm::ivec2(window) - r.size) / 2;
    return r;
}

struct PictureDraw {
    const GpuImage* image = nullptr;
    std::uint32_t scale = 1;
    bool direct = false;  // straight to the screen at present()
};

void draw_cameras(Renderer::State& s, const std::vector<CameraItem>& cameras, const Color& clear_default,
                  PictureDraw picture, RenderStats& stats);

}  // namespace

// The order of the steps matters: the syncs give the GL names, the list is built from them, the
// key is built from the list, and only then can the frame be compared with the last one.
void Renderer::render(World& world, glm::uvec2 window_size) {
    State& s = *state_;
    // These two counters describe a single frame and read 0 after a reused one. The others in
    // stats_ keep growing here.
    stats_.cameras_drawn = 0;
    stats_.draw_calls = 0;
    if (auto images = world.resource<Assets<Image>>()) sync_images(s, *images, stats_);
    if (auto meshes = world.resource<Assets<Mesh>>()) sync_meshes(s, *meshes, stats_);

    // A window may report a size of 0, for which no framebuffer could be built, so each side is at
    // least 1.
    window_size = glm::max(window_size, glm::uvec2(1));
    if (s.window.width != window_size.x || s.window.height != window_size.y) {
        free_image(s.window);
        make_target(s.window, window_size.x, window_size.y);
    }

    collect_drawables(s, world);

    std::vector<CameraItem> cameras;
    for (auto [e, camera, projection] : world.query<Entity, const Camera, const Projection>()) {
        if (!camera.is_active) continue;
        CameraItem item{&camera, &projection, placement(world, e), RenderLayers(), cameras.size()};
        if (const auto* layers = world.get<RenderLayers>(e)) item.layers = *layers;
        cameras.push_back(item);
    }
    // Cameras that draw into images come first, so their results are ready when window cameras
    // sample them. Within each group the order value decides, and cameras with equal values keep
    // the query's order.
    std::stable_sort(cameras.begin(), cameras.end(), [](const CameraItem& a, const CameraItem& b) {
        const bool ai = a.camera->target.image.has_value(), bi = b.camera->target.image.has_value();
        if (ai != bi) return ai;
        return a.camera->order < b.camera->order;
    });

    const Color clear_default = world.resource<ClearColor>() ? world.resource<ClearColor>()->color : ClearColor{}.color;

    PictureDraw picture;
    std::optional<WindowPicture> shown;
    if (auto p = world.resource<WindowPicture>()) {
        const auto it = s.images.find(p->image);
        // An image that is missing or is not a render target is ignored, and the frame is drawn as
        // if no picture were set.
        if (it != s.images.end() && it->second.fbo) {
            picture = PictureDraw{&it->second, p->scale};
            shown = *p;
        }
    }

    // No window camera draws and no screenshot needs the window frame: the
    // picture can go to the screen directly.
    const auto requests = world.resource<ScreenshotRequests>();
    const bool screenshot = requests && !requests->pending.empty();
    // The direct route also needs decode skipping, because present() writes the stored bytes to
    // the screen with sRGB writes off.
    picture.direct = picture.image && s.skip_decode && !screenshot &&
                     std::none_of(cameras.begin(), cameras.end(),
                                  [](const CameraItem& c) { return !c.camera->target.image.has_value(); });

    // A frame drawn from what the last one was drawn from keeps its picture,
    // unless a target's first camera leaves its colour (the picture would
    // build on itself).
    FrameKey key{window_size, clear_default, s.image_changes, s.mesh_changes, shown, picture.direct, {}, s.drawables};
    bool reusable = true;
    {
        // The picture's copy fills the window frame.
        std::vector<const void*> seen;
        if (picture.image) seen.push_back(&s.window);
        for (const CameraItem& cam : cameras) {
            const Camera& c = *cam.camera;
            key.cameras.push_back(CameraKey{c.order, c.target, c.clear, c.sub_view, c.tonemapping, c.stored_colours,
                                            *cam.projection, cam.world_from_view, cam.layers});
            const void* target = &s.window;
            if (c.target.image) {
                const auto it = s.images.find(*c.target.image);
                if (it == s.images.end() || !it->second.fbo) continue;
                target = &it->second;
            }
            // Only the first camera on each target matters: once it has cleared the colour, later
            // ones build on this frame's picture and not on the last one's.
            const bool first = std::find(seen.begin(), seen.end(), target) == seen.end();
            if (!first) continue;
            seen.push_back(target);
            const bool clears =
                c.clear.mode == ClearColorConfig::Mode::Custom || c.clear.mode == ClearColorConfig::Mode::Default;
            reusable = reusable && clears;
        }
    }
    // On a match nothing is drawn, and the window frame or the direct picture from before is still
    // valid.
    if (reusable && s.last_frame && *s.last_frame == key) {
        ++stats_.frames_reused;
    } else {
        // Dropped before drawing, so that a frame that cannot be reused leaves no key behind and
        // the next one is drawn for certain.
        s.last_frame.reset();
        s.direct.reset();
        draw_cameras(s, cameras, clear_default, picture, stats_);
        if (reusable) s.last_frame = std::move(key);
    }

    // Runs after drawing, when the window frame is up to date, since a pending request rules out
    // the direct route. One read serves the whole batch of requests. The check reads through get()
    // and the writes bypass the marking, so taking a screenshot does not count as a change of the
    // resource.
    if (auto requests = world.resource_mut<ScreenshotRequests>(); requests && !requests.get().pending.empty()) {
        ScreenshotRequests& r = requests.bypass_change_detection();
        r.image = read_window_frame();
        for (auto& h : r.pending) r.captured.push_back(std::move(h));
        r.pending.clear();
    }
}

namespace {

// Copies the window picture into the window frame, on the clear colour.
void draw_picture(Renderer::State& s, const PictureDraw& picture, const Color& clear_default) {
    glBindFramebuffer(GL_FRAMEBUFFER, s.window.fbo);
    const glm::uvec2 window(s.window.width, s.window.height);
    glViewport(0, 0, static_cast<GLsizei>(window.x), static_cast<GLsizei>(window.y));
    glClearColor(clear_default.r, clear_default.g, clear_default.b, clear_default.a);
    // glClear obeys the depth mask, so writing must be on or the depth would keep its old values.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const PictureRect r = picture_rect(*picture.image, picture.scale, window);
    glViewport(r.origin.x, r.origin.y, r.size.x, r.size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    if (s.skip_decode) glDisable(GL_FRAMEBUFFER_SRGB);
    copy_texels(s, picture.image->texture, r.origin, r.scale);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_DEPTH_TEST);
    // This may run in the middle of the camera loop, whose uniform calls go to the program in use,
    // so the drawing program has to be put back. The depth test above is restored for the same
    // reason.
    glUseProgram(s.program);
}

void draw_cameras(Renderer::State& s, const std::vector<CameraItem>& cameras, const Color& clear_default,
                  PictureDraw picture, RenderStats& stats) {
    // The framebuffers whose colour has been settled in this frame. A Default clear acts only on
    // the first camera of a target, so that later cameras draw on top.
    std::vector<GLuint> cleared;

    glUseProgram(s.program);
    glUniform1i(s.u_texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);

    std::vector<std::pair<float, const Drawable*>> blended;
    // The picture goes in when the cameras that draw into images are done,
    // before the window's own.
    auto put_picture = [&] {
        if (!picture.image) return;
        if (picture.direct) {
            const PictureRect r =
                picture_rect(*picture.image, picture.scale, glm::uvec2(s.window.width, s.window.height));
            // Only notes what present() needs. The clear colour is encoded here, as present()
            // clears with sRGB writes off.
            s.direct = Renderer::State::DirectPicture{picture.image->texture, r.origin, r.size, r.scale,
                                                      clear_default.to_srgb()};
            // Emptied after use, which makes further calls do nothing; put_picture() is called for
            // each window camera and once more after the loop.
            picture.image = nullptr;
            return;
        }
        draw_picture(s, picture, clear_default);
        // Counts as the window's clear. A window camera with the Default mode would otherwise wipe
        // out the picture just copied.
        cleared.push_back(s.window.fbo);
        picture.image = nullptr;
    };
    for (const CameraItem& cam : cameras) {
        if (!cam.camera->target.image) put_picture();
        const GpuImage* target = &s.window;
        if (cam.camera->target.image) {
            const auto it = s.images.find(*cam.camera->target.image);
            if (it == s.images.end() || !it->second.fbo) continue;
            target = &it->second;
        }
        ++stats.cameras_drawn;
        glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
        // A camera on stored colours writes and blends the values as they are.
        const bool stored = cam.camera->stored_colours;
        if (stored)
            glDisable(GL_FRAMEBUFFER_SRGB);
        else
            glEnable(GL_FRAMEBUFFER_SRGB);
        glViewport(0, 0, static_cast<GLsizei>(target->width), static_cast<GLsizei>(target->height));
        const bool first = std::find(cleared.begin(), cleared.end(), target->fbo) == cleared.end();
        if (first) cleared.push_back(target->fbo);
        const auto& clear = cam.camera->clear;
        // Depth is cleared for each camera, even one that keeps the colour, so a later camera's
        // drawing is not hidden by an earlier one's.
        GLbitfield mask = GL_DEPTH_BUFFER_BIT;
        std::optional<Color> clear_color;
        // A Custom colour clears even when the target has already been drawn to in this frame,
        // unlike Default on the next line.
        if (clear.mode == ClearColorConfig::Mode::Custom) clear_color = clear.color;
        if (clear.mode == ClearColorConfig::Mode::Default && first) clear_color = clear_default;
        if (clear_color) {
            glClearColor(clear_color->r, clear_color->g, clear_color->b, clear_color->a);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        glDepthMask(GL_TRUE);
        glClear(mask);

        // The names read as target from source: the camera's placement is inverted into world to
        // view, the projection goes on its left, and each drawable's model matrix on its right.
        const glm::mat4 view = glm::inverse(cam.world_from_view);
        const glm::mat4 clip_from_world =
            clip_from_view(*cam.projection, cam.camera->sub_view, glm::vec2(target->width, target->height)) * view;
        glUniform1i(s.u_tonemap, cam.camera->tonemapping == Tonemapping::SoftClip ? 1 : 0);

        auto draw = [&](const Drawable& d) {
            glUniformMatrix4fv(s.u_clip_from_local, 1, GL_FALSE, glm::value_ptr(clip_from_world * d.model));
            glUniform4fv(s.u_base_color, 1, glm::value_ptr(d.color));
            glUniform1i(s.u_has_texture, d.texture ? 1 : 0);
            // The sampler decodes sRGB textures on its own. A camera on stored colours writes
            // without encoding, so the shader has to encode again: a stored 188 is sampled as
            // about 0.503 and goes back to 188.
            glUniform1i(s.u_reencode, stored && d.texture_srgb ? 1 : 0);
            glBindTexture(GL_TEXTURE_2D, d.texture);
            // The numeric values of AlphaMode must match the list beside u_alpha_mode in the
            // fragment shader.
            glUniform1i(s.u_alpha_mode, static_cast<int>(d.mode));
            glUniform1f(s.u_cutoff, d.cutoff);
            if (d.cull)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            set_blend(d.mode);
            glBindVertexArray(d.vao);
            glDrawElements(GL_TRIANGLES, d.count, GL_UNSIGNED_INT, nullptr);
            ++stats.draw_calls;
        };

        // Opaque and masked entries are drawn at once in list order, where the depth test sorts
        // them out. The rest wait, because blending depends on what is already behind them.
        blended.clear();
        for (const Drawable& d : s.drawables) {
            if (!d.layers.intersects(cam.layers)) continue;
            if (d.mode == AlphaMode::Opaque || d.mode == AlphaMode::Mask) {
                draw(d);
            } else {
                // The fourth column of the model matrix is the entity's origin, so the entry is
                // sorted as a whole by that one point. The view looks along negative z: an entry
                // at -10 sorts before one at -2 and is drawn first.
                const float depth = (view * d.model[3]).z;  // more negative: farther
                blended.emplace_back(depth, &d);
            }
        }
        std::stable_sort(blended.begin(), blended.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Blended entries are still tested against opaque depth but do not write their own, so
        // they cannot cut out one another.
        glDepthMask(GL_FALSE);
        for (const auto& [depth, d] : blended) draw(*d);
        glDepthMask(GL_TRUE);
    }
    // Covers frames without a window camera, the direct route among them, since the loop places
    // the picture only ahead of such a camera.
    put_picture();
    glEnable(GL_FRAMEBUFFER_SRGB);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

}  // namespace

// Waits until GL has carried out the commands given so far, while the flush in present() only
// submits them.
void Renderer::finish() { glFinish(); }

// Chooses among three routes: the direct picture, a copy of the window frame pixel for pixel, or a
// draw that decodes and encodes again. The last one also stretches the frame when the drawable's
// size differs from it. It can be called again without a new render().
void Renderer::present(glm::uvec2 drawable_size) {
    State& s = *state_;
    ++stats_.presents;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Off for each route, since the values reaching the screen are already encoded, either as
    // stored bytes or by the present shader.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, static_cast<GLsizei>(drawable_size.x), static_cast<GLsizei>(drawable_size.y));
    const bool same_size = drawable_size == glm::uvec2(s.window.width, s.window.height);
    if (s.direct && same_size) {
        const auto& d = *s.direct;
        glClearColor(d.clear[0], d.clear[1], d.clear[2], d.clear[3]);
        // Clears the full drawable before the viewport shrinks to the picture, which gives the
        // border its colour.
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(d.origin.x, d.origin.y, d.size.x, d.size.y);
        copy_texels(s, d.texture, d.origin, d.scale);
    } else if (s.skip_decode && same_size) {
        copy_texels(s, s.window.texture, glm::ivec2(0), 1);
    } else {
        glUseProgram(s.present_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s.window.texture);
        glUniform1i(glGetUniformLocation(s.present_program, "u_frame"), 0);
        glBindVertexArray(s.present_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
    }
    // The swap of an offscreen surface (SDL's offscreen driver) shows
    // nothing and, in Mesa's software driver, submits nothing either: every
    // frame's copy stayed queued, and the memory grew by about 65 kB a frame.
    // The flush submits the frame's drawing on every kind of surface.
    glFlush();
}

// Reads what the window frame holds at the moment, top row first and 4 bytes a pixel. Before the
// first render() there is no frame, and the result is empty. The read waits for the drawing to
// finish.
ScreenshotImage Renderer::read_window_frame() const {
    const State& s = *state_;
    ScreenshotImage out;
    out.width = s.window.width;
    out.height = s.window.height;
    if (!s.window.fbo) return out;
    std::vector<std::uint8_t> raw(std::size_t{out.width} * out.height * 4);
    // Read the stored (encoded) bytes, with no conversion to linear.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.window.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(out.width), static_cast<GLsizei>(out.height), GL_RGBA, GL_UNSIGNED_BYTE,
                 raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // OpenGL reads bottom-up; images run top-down.
    out.rgba.resize(raw.size());
    const std::size_t row = std::size_t{out.width} * 4;
    // With a height of 3, output row 0 comes from raw row 2, row 1 from row 1 and row 2 from row
    // 0.
    for (std::uint32_t y = 0; y < out.height; ++y)
        std::copy_n(raw.data() + (out.height - 1 - y) * row, row, out.rgba.data() + y * row);
    return out;
}

}  // namespace kq::engine
