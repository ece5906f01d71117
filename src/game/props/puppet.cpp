/*
 * Turns model triangles into engine meshes, page images and materials. Triangles are grouped by
 * MaterialKey, so that each group can be drawn with one page and one blend. A puppet's groups
 * become PuppetParts, which AnimatePuppets later rewrites in place from the newly posed model,
 * while props, quads and sprite strips are built once. Meshes and lighting data walk the corners
 * in the same kEmitOrder, so vertex k of one belongs to vertex k of the other; relight depends on
 * that to recolour a mesh without its triangles.
 */
#include "game/props/puppet.hpp"

#include <bit>
#include <cmath>
#include <utility>

#include "base/bytes.hpp"
#include "engine/transform.hpp"
#include "formats/psx/anim.hpp"

namespace kq::puppet {

using engine::AlphaMode;
using engine::Assets;
using engine::Color;
using engine::Entity;
using engine::Handle;
using engine::Image;
using engine::Material;
using engine::Mesh;

namespace {

constexpr std::uint32_t kPageSide = 256;

// The mask lets callers pass a whole 16-bit colour shifted down to the channel they want. The top
// bits are repeated below, so 31 becomes 255 and 1 becomes 8.
std::uint8_t widen5(std::uint32_t c) {
    c &= 31u;
    return static_cast<std::uint8_t>((c << 3) | (c >> 2));
}

// Reads every texel of the page into RGBA through `pixel`, with the texel
// addressing of vram::sample_texel: palette pages convert their palette
// once, then look each texel's index up.
template <typename F>
Result<Image> read_page(const vram::Vram& vram, std::uint16_t texture_page, std::uint16_t clut, F&& pixel) {
    const vram::TexturePage page(texture_page);
    const vram::ClutWord palette(clut);
    // The reserved depth fails here with the texel reader's own message.
    KQ_CHECK(vram::sample_texel(vram, page, palette, 0, 0));
    std::vector<std::uint8_t> rgba(std::size_t{kPageSide} * kPageSide * 4);
    std::uint8_t* out = rgba.data();
    // Writes through a moving pointer, so the loops below must visit the texels row by row and
    // call it exactly once for each.
    const auto put = [&out](const std::array<std::uint8_t, 4>& p) {
        std::copy(p.begin(), p.end(), out);
        out += 4;
    };
    const vram::TexelDepth depth = page.depth();
    if (depth == vram::TexelDepth::Direct15) {
        for (std::uint32_t v = 0; v < kPageSide; ++v) {
            for (std::uint32_t u = 0; u < kPageSide; ++u)
                put(pixel(vram.pixel((page.x() + u) % vram::kWidth, page.y() + v)));
        }
    } else {
        const bool four = depth == vram::TexelDepth::Clut4;
        std::array<std::array<std::uint8_t, 4>, 256> lut{};
        for (std::uint32_t i = 0; i < (four ? 16u : 256u); ++i) {
            // A 16-colour palette starts at a multiple of 16 and ends inside its row; a 256-colour
            // one can run past the right edge of video memory and goes on at column 0.
            lut[i] = pixel(vram.pixel(four ? palette.x() + i : (palette.x() + i) % vram::kWidth, palette.y()));
        }
        for (std::uint32_t v = 0; v < kPageSide; ++v) {
            const std::uint32_t row = page.y() + v;
            for (std::uint32_t u = 0; u < kPageSide; ++u) {
                std::uint32_t index;
                if (four) {
                    // Four texels share a halfword, lowest bits first: u = 6 reads the halfword at
                    // x + 1 and shifts it by 8.
                    index = (vram.pixel(page.x() + u / 4, row) >> ((u & 3u) * 4u)) & 0x0fu;
                } else {
                    // Two texels share a halfword, the even one in the low byte: u = 5 reads the
                    // high byte at x + 2. A page this wide can cross the right edge, hence the
                    // wrap.
                    const std::uint16_t packed = vram.pixel((page.x() + u / 2) % vram::kWidth, row);
                    index = (u & 1u) ? (packed >> 8) : (packed & 0xffu);
                }
                put(lut[index]);
            }
        }
    }
    // Nearest sampling keeps neighbouring texels, which may be cut out or belong to another
    // picture on the page, from bleeding into each other.
    return Image{.width = kPageSide,
                 .height = kPageSide,
                 .format = engine::ImageFormat::Rgba8Linear,
                 .sampler = engine::ImageSampler::Nearest,
                 .data = std::move(rgba)};
}

// Red goes into the lowest byte, the order unpack reads back and shade_normal is given.
std::uint32_t pack(const Rgb8& c) { return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16; }

Rgb8 flat_colour(const MeshTriangle& t) {
    // The colour word's bytes sit above the tag byte; a triangle without one
    // is grey.
    if ((t.colour & 0xffu) != 1u) return {128, 128, 128};
    // With the colour word 0x30201001 the tag is 1 and the result is red 0x10, green 0x20, blue
    // 0x30.
    return {static_cast<std::uint8_t>(t.colour >> 8), static_cast<std::uint8_t>(t.colour >> 16),
            static_cast<std::uint8_t>(t.colour >> 24)};
}

Rgb8 unpack(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
}

// A raw normal of zero marks a corner that takes no light, the same test vertex_colour makes. One
// corner with a normal is enough to make the group lit.
bool any_lit(std::span<const MeshTriangle> triangles, std::span<const std::uint32_t> indices) {
    for (const std::uint32_t i : indices) {
        for (const model::Vec3f& n : triangles[i].raw_normals) {
            if (n[0] != 0.0f || n[1] != 0.0f || n[2] != 0.0f) return true;
        }
    }
    return false;
}

// Undoes a half-finished build. Pass null for `images` when the images belong to a TextureCache,
// since other materials may still use them.
void remove_assets(Assets<Mesh>& meshes, Assets<Material>& materials, Assets<Image>* images,
                   const std::vector<PuppetPart>& parts) {
    for (const PuppetPart& part : parts) {
        meshes.remove(part.mesh);
        materials.remove(part.material);
        if (images && part.image) images->remove(*part.image);
    }
}

// Puts a little-endian double together from its two 32-bit halves. The eight bytes from `offset`
// must lie inside the record.
double f64_at(std::span<const std::uint8_t, kSpriteSegmentSize> record, std::size_t offset) {
    const std::uint64_t low = bytes::le32(record.data() + offset);
    const std::uint64_t high = bytes::le32(record.data() + offset + 4);
    return std::bit_cast<double>(low | high << 32);
}

}  // namespace

// ---- Corner conversion

glm::vec3 position_to_engine(const model::Vec3f& p) { return {p[0] / 100.0f, -p[1] / 100.0f, -p[2] / 100.0f}; }
// Turning y and z over together is half a turn about x, so triangles keep their winding. Doing it
// twice gives the first vector back, which vertex_colour uses to return to the console's axes.
glm::vec3 normal_to_engine(const model::Vec3f& n) { return {n[0], -n[1], -n[2]}; }
// The low byte is u and the high byte v, both in texels of a 256-texel page: 0x8040 gives (0.25,
// 0.5).
glm::vec2 uv_to_engine(std::uint16_t uv) {
    return {static_cast<float>(uv & 0xffu) / 256.0f, static_cast<float>(uv >> 8) / 256.0f};
}

// ---- Material groups

MaterialKey material_key(const MeshTriangle& triangle) {
    // The page words go into the key for untextured triangles too, because puppet_material and
    // blend_code ask the key's mode() for those as well.
    return MaterialKey{.texture_page = triangle.texture_page,
                       .clut = triangle.clut,
                       .semi_transparent = triangle.semi_transparent != 0,
                       .untextured = (triangle.colour & 0xffu) == 1u};
}

// Stores indices into `triangles`, not copies, so a group is only meaningful together with a list
// in the same order. Within a group the indices rise; an empty list gives no groups.
Groups group_triangles(std::span<const MeshTriangle> triangles) {
    Groups groups;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        groups[material_key(triangles[i])].push_back(static_cast<std::uint32_t>(i));
    }
    return groups;
}

// Folds opacity and mode into the one number texture_material switches on: 0 is opaque with
// cut-out texels, and a semi-transparent key gets its mode plus one, so mode 2 becomes 3, the
// multiplying case.
std::uint8_t blend_code(const MaterialKey& key) {
    return key.semi_transparent ? static_cast<std::uint8_t>(1 + key.mode()) : 0;
}

// No vertex is shared, since each corner brings its own normal, uv and colour: two triangles give
// six vertices and the indices 0 to 5. The triangle order of `indices` and the corner order of
// kEmitOrder must match those in lighting_vertices.
engine::Mesh group_mesh(std::span<const MeshTriangle> triangles, std::span<const std::uint32_t> indices) {
    Mesh mesh;
    const std::size_t n = indices.size() * 3;
    mesh.positions.reserve(n);
    mesh.normals.reserve(n);
    mesh.uvs.reserve(n);
    mesh.indices.reserve(n);
    for (const std::uint32_t i : indices) {
        const MeshTriangle& t = triangles[i];
        for (const std::size_t c : kEmitOrder) {
            mesh.positions.push_back(position_to_engine(t.positions[c]));
            mesh.normals.push_back(normal_to_engine(t.normals[c]));
            mesh.uvs.push_back(uv_to_engine(t.uvs[c]));
            // The count before the push is the number of the vertex just added.
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.indices.size()));
        }
    }
    return mesh;
}

// ---- Vertex colours

Rgb8 base_colour(const MeshTriangle& triangle, std::size_t corner) {
    // Corner colours win over the flat colour. The grey of 128 for the rest is neutral on
    // textures, as vertex_colour divides by 128 there and gets 1.0.
    if (triangle.gouraud) return unpack(triangle.corner_colours[corner]);
    if ((triangle.colour & 0xffu) == 1u) return flat_colour(triangle);
    return {128, 128, 128};
}

LightingVertices lighting_vertices(std::span<const MeshTriangle> triangles, std::span<const std::uint32_t> indices,
                                   bool textured, float alpha) {
    LightingVertices out;
    out.textured = textured;
    out.alpha = alpha;
    out.normals.reserve(indices.size() * 3);
    out.colours.reserve(indices.size() * 3);
    for (const std::uint32_t i : indices) {
        const MeshTriangle& t = triangles[i];
        for (const std::size_t c : kEmitOrder) {
            // Takes the raw normals, not the ones group_mesh uses, because a zero among them tells
            // vertex_colour to leave the corner unlit.
            out.normals.push_back(normal_to_engine(t.raw_normals[c]));
            out.colours.push_back(base_colour(t, c));
        }
    }
    return out;
}

// Without a rig, or with a zero normal, the base colour passes through unshaded.
glm::vec4 vertex_colour(const Rgb8& base, const glm::vec3& normal, const lights::LightRig* rig, bool textured,
                        float alpha) {
    Rgb8 colour = base;
    if (rig && (normal.x != 0.0f || normal.y != 0.0f || normal.z != 0.0f)) {
        // The rig's lights are in the console's axes: turn the normal back.
        colour = unpack(lights::shade_normal(*rig, {normal.x, -normal.y, -normal.z}, pack(base)));
    }
    // On a texture 128 means unchanged and 255 nearly doubles the texel (255 / 128 = 1.99);
    // without one, 255 is full brightness. `alpha` counts only for untextured vertices, as
    // textured ones leave transparency to the image and the material.
    if (textured) return {colour[0] / 128.0f, colour[1] / 128.0f, colour[2] / 128.0f, 1.0f};
    return {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, alpha};
}

std::vector<glm::vec4> vertex_colours(const LightingVertices& vertices, const lights::LightRig* rig) {
    std::vector<glm::vec4> out;
    out.reserve(vertices.colours.size());
    for (std::size_t i = 0; i < vertices.colours.size(); ++i) {
        // A missing normal counts as zero, which leaves that vertex unlit instead of reading past
        // the end.
        const glm::vec3 normal = i < vertices.normals.size() ? vertices.normals[i] : glm::vec3(0.0f);
        out.push_back(vertex_colour(vertices.colours[i], normal, rig, vertices.textured, vertices.alpha));
    }
    return out;
}

void relight(engine::Mesh& mesh, const LightingVertices& vertices, const lights::LightRig& rig) {
    // A mesh needs one colour for each position, so lighting data of another size is ignored and
    // the old colours stay.
    if (mesh.positions.size() != vertices.colours.size()) return;
    mesh.colors = vertex_colours(vertices, &rig);
}

// ---- Page images

Result<engine::Image> page_image(const vram::Vram& vram, std::uint16_t texture_page, std::uint16_t clut,
                                 bool semi_transparent_texels) {
    return read_page(vram, texture_page, clut, [semi_transparent_texels](std::uint16_t c) {
        // Only the all-zero halfword is a hole. 0x8000 is black with the top bit set, so it is
        // drawn: at alpha 128 where semi-transparent texels are asked for, else at 255. Texels
        // without the top bit stay opaque even then.
        const auto alpha = static_cast<std::uint8_t>(c == 0                                       ? 0
                                                     : ((c & 0x8000u) && semi_transparent_texels) ? 128
                                                                                                  : 255);
        return std::array<std::uint8_t, 4>{widen5(c), widen5(c >> 5), widen5(c >> 10), alpha};
    });
}

Result<engine::Image> page_image_inverted(const vram::Vram& vram, std::uint16_t texture_page, std::uint16_t clut) {
    return read_page(vram, texture_page, clut, [](std::uint16_t c) {
        // Multiplying by white changes nothing, so holes become white here and need no alpha.
        // Other texels darken the background the more the brighter they are: a channel of 31
        // becomes 0 and takes that channel away entirely.
        if (c == 0) return std::array<std::uint8_t, 4>{255, 255, 255, 255};
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(255 - widen5(c)),
                                           static_cast<std::uint8_t>(255 - widen5(c >> 5)),
                                           static_cast<std::uint8_t>(255 - widen5(c >> 10)), 255};
    });
}

// ---- Puppets

Result<engine::Image> puppet_page(const vram::Vram& vram, const MaterialKey& key) {
    // Half-transparent texels are wanted only where the material blends, and inverted ones only
    // where it multiplies. The remaining cases mask or add and take the page with full alpha
    // outside its holes.
    if (key.mode() == 0) return page_image(vram, key.texture_page, key.clut, key.semi_transparent);
    if (key.mode() == 2 && key.semi_transparent) return page_image_inverted(vram, key.texture_page, key.clut);
    return page_image(vram, key.texture_page, key.clut, false);
}

// The alpha mode chosen here has to fit the picture puppet_page makes for the same key: the
// inverted page goes with Multiply, the page with half-transparent texels with Blend.
engine::Material puppet_material(const MaterialKey& key, std::optional<engine::Handle<engine::Image>> image) {
    Material material;
    material.base_color_texture = image;
    material.cull_back_faces = true;
    material.alpha_cutoff = 0.5f;
    float alpha = 1.0f;
    if (!key.semi_transparent) {
        material.alpha_mode = AlphaMode::Mask;
    } else {
        switch (key.mode()) {
            case 0: material.alpha_mode = AlphaMode::Blend; break;
            case 1: material.alpha_mode = AlphaMode::Add; break;
            case 2: material.alpha_mode = AlphaMode::Multiply; break;
            default:
                material.alpha_mode = AlphaMode::Add;
                // The last mode adds a quarter of the colour, carried as the material's alpha.
                alpha = 0.25f;
                break;
        }
    }
    // White, because a puppet's colours come from its vertices.
    material.base_color = Color::linear(1.0f, 1.0f, 1.0f, alpha);
    return material;
}

// Makes one part for each material group and hangs its entity under `root`. Each part gets an
// image of its own, not a cached one, because animate_one overwrites it whenever the puppet's
// texture memory changes. On failure the assets made so far are taken back; on success the
// returned parts hold the handles needed to update and remove them.
Result<std::vector<PuppetPart>> build_puppet(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                                             engine::Assets<engine::Material>& materials,
                                             engine::Assets<engine::Image>& images,
                                             std::span<const MeshTriangle> triangles, const vram::Vram& vram,
                                             engine::Entity root, std::optional<engine::RenderLayers> layers) {
    std::vector<PuppetPart> parts;
    for (const auto& [key, indices] : group_triangles(triangles)) {
        PuppetPart part;
        part.triangles = indices;
        part.texture_page = key.texture_page;
        part.clut = key.clut;
        part.semi_transparent = key.semi_transparent;
        if (!key.untextured) {
            // The page comes first within a group, so when it fails this group has added nothing
            // and only the earlier parts need removing.
            auto image = puppet_page(vram, key);
            if (!image) {
                remove_assets(meshes, materials, &images, parts);
                return std::unexpected(std::move(image.error()));
            }
            part.image = images.add(std::move(*image));
        }
        // Without a texture there are no texels to carry the half transparency of mode 0, so the
        // vertices do.
        const float alpha = key.untextured && key.semi_transparent && key.mode() == 0 ? 0.5f : 1.0f;
        part.lighting = lighting_vertices(triangles, indices, !key.untextured, alpha);
        Mesh mesh = group_mesh(triangles, indices);
        // Colours start unlit; the lighting data kept in the part lets relight shade them later.
        mesh.colors = vertex_colours(part.lighting, nullptr);
        part.mesh = meshes.add(std::move(mesh));
        part.material = materials.add(puppet_material(key, part.image));
        parts.push_back(std::move(part));
    }
    // Entities only once every group is built, so a failure leaves none.
    for (const PuppetPart& part : parts) {
        const Entity child =
            commands.spawn(engine::Mesh3d{part.mesh}, engine::MeshMaterial{part.material}, engine::Transform{});
        if (layers) commands.insert(child, *layers);
        commands.set_parent(child, root);
    }
    return parts;
}

// Picks which picture, counted in rows below the eyes, is copied over them. Odd counters copy
// nothing, so each picture stays for two frames. From 0 the even counters give 96, 32, 64, 96, 64,
// 32 and then repeat after twelve frames.
std::optional<std::uint16_t> blink_offset(std::uint16_t counter) {
    if (counter & 1u) return std::nullopt;
    if (counter % 6 == 0) return 96;
    if (counter & 2u) return 32;
    return 64;
}

bool triangle_hidden(const Puppet& puppet, const MeshTriangle& triangle) {
    if (!puppet.hide_limits) return false;
    const std::vector<std::uint8_t>& limits = *puppet.hide_limits;
    // Objects beyond the table fall back to the default limit. Reaching the limit is enough to
    // hide: with a limit of 3, level 2 shows the triangle and level 3 hides it.
    const int limit = triangle.object < limits.size() ? limits[triangle.object] : kDefaultHideLimit;
    return puppet.hide_levels[triangle.layer & 15u] >= limit;
}

namespace {

// Steps 2 to 8 of one puppet's run.
Status animate_one(Puppet& puppet, std::uint16_t phase, Assets<Mesh>& meshes, Assets<Image>& images) {
    zendrak::CreatureModel& model = puppet.model;
    KQ_TRY(const std::vector<anim::AnimEvent> events, anim::advance_frame(model.player));

    bool moved = false;
    for (const anim::AnimEvent& event : events) {
        if (event.kind != anim::kEventVramCopy) continue;
        const auto& v = event.values;
        // The values are the source corner, the size and the target corner. These copies change
        // the puppet's own texture memory and run in event order, before the blink and before any
        // page is read again.
        KQ_CHECK(vram::move_rect(model.vram, {v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}));
        moved = true;
    }

    bool blinked = false;
    if (model.player.state == anim::kStatePlaying && puppet.blink.enabled) {
        // The chosen picture, 32 rows high, is copied over the rows at b.y, so the sources at 32,
        // 64 and 96 rows below stay intact for the next blink.
        if (const auto d = blink_offset(phase)) {
            const Blink& b = puppet.blink;
            KQ_CHECK(
                vram::move_rect(model.vram, {b.x, static_cast<std::uint16_t>(b.y + *d)}, {b.width, 32}, {b.x, b.y}));
            blinked = true;
        }
    }

    // Nothing here takes events out of the list, so one that has outgrown the limit is emptied
    // before this frame's cues are added, which keeps it from growing without end.
    if (puppet.sound_events.size() > kSoundEventLimit) puppet.sound_events.clear();
    for (const anim::AnimEvent& event : events) {
        if (event.kind == anim::kEventCue) {
            // The first value is the high byte: 2 and 5 give 517.
            puppet.sound_events.push_back(static_cast<std::uint16_t>((event.values[0] << 8) | event.values[1]));
        }
    }

    KQ_TRY(const model::PosedMesh posed, zendrak::posed_mesh(model));
    const std::span<const MeshTriangle> triangles = posed.triangles;
    // Reading a page again means converting 65536 texels, so it is done only after a copy, a blink
    // or an outside request, and that request is used up here.
    const bool dirty = blinked || puppet.textures_dirty || moved;
    puppet.textures_dirty = false;
    puppet.posed = true;

    for (PuppetPart& part : puppet.parts) {
        bool fits = true;
        for (const std::uint32_t i : part.triangles) fits = fits && i < triangles.size();
        if (!fits) continue;  // the model no longer has the part's triangles
        // The lighting vertices and the mesh are rewritten in place, in one
        // pass over the part's triangles.
        const std::size_t vertices = part.triangles.size() * 3;
        LightingVertices& lighting = part.lighting;
        lighting.normals.resize(vertices);
        lighting.colours.resize(vertices);
        Mesh* mesh = meshes.get_mut(part.mesh);
        if (mesh) {
            // The vertex count comes from the part's triangles and so matches the mesh's indices,
            // which are not rewritten. The mesh's colours are left alone as well; relight makes
            // them from the lighting data filled here.
            mesh->positions.resize(vertices);
            mesh->normals.resize(vertices);
        }
        std::size_t at = 0;
        for (const std::uint32_t i : part.triangles) {
            const MeshTriangle& t = triangles[i];
            const bool hidden = mesh && triangle_hidden(puppet, t);
            for (const std::size_t c : kEmitOrder) {
                lighting.normals[at] = normal_to_engine(t.raw_normals[c]);
                lighting.colours[at] = base_colour(t, c);
                if (mesh) {
                    // A hidden triangle shrinks to one point and draws nothing, while its vertices
                    // keep their places, so the indices and lighting data still fit.
                    mesh->positions[at] = hidden ? glm::vec3(0.0f) : position_to_engine(t.positions[c]);
                    mesh->normals[at] = normal_to_engine(t.normals[c]);
                }
                ++at;
            }
        }
        if (dirty && part.image && images.contains(*part.image)) {
            // A part with an image is textured by definition, hence the false. The remaining words
            // rebuild the key the part was made with, so the page is decoded in the same way as
            // before.
            const MaterialKey key{part.texture_page, part.clut, part.semi_transparent, false};
            KQ_TRY(Image page, puppet_page(model.vram, key));
            // Only the bytes are replaced; the page has the same size and format, and the
            // material's handle stays valid.
            images.get_mut(*part.image)->data = std::move(page.data);
        }
    }
    return {};
}

}  // namespace

Status AnimatePuppets::operator()(engine::World& world) {
    // Counts on every run, even when the scene's counter is used, so the blink has a running phase
    // to fall back on. All puppets of a run share one phase.
    const std::uint16_t own = counter++;
    const auto scene = world.resource<SceneFrameCounter>();
    const std::uint16_t phase = scene ? scene->frame : own;
    Assets<Mesh>& meshes = engine::assets<Mesh>(world);
    Assets<Image>& images = engine::assets<Image>(world);
    for (auto [handle] : world.query<engine::Mut<Puppet>>()) {
        const Puppet& view = handle.get();
        const bool playing = view.model.player.state == anim::kStatePlaying;
        // A looping animation that has stopped is started again and advanced in the same run, so
        // no frame is lost between rounds.
        if (view.looped_animation && !playing) {
            KQ_CHECK(anim::start_animation(handle->model.player, *view.looped_animation));
        } else if (!playing) {
            // A puppet at rest costs nothing until a pose is asked for.
            if (!view.pose_requested) continue;
            // The request is good for one run: the puppet is posed once and then rests again.
            handle->pose_requested = false;
        }
        // An error ends the run, and the puppets after this one are not advanced.
        KQ_CHECK(animate_one(*handle, phase, meshes, images));
    }
    return {};
}

// ---- Props

Result<engine::Handle<engine::Material>> texture_material(engine::Assets<engine::Material>& materials,
                                                          engine::Assets<engine::Image>& images,
                                                          std::optional<PageWords> texture, std::uint8_t blend,
                                                          const glm::vec3& tint, const vram::Vram& vram,
                                                          TextureCache& cache) {
    std::optional<Handle<Image>> image;
    if (texture) {
        // The blend is part of the key because it decides how the page is decoded: inverted for 3,
        // with half-transparent texels for 1.
        const TextureKey key{texture->texture_page, texture->clut, blend};
        // A cached handle may outlive its image, so it counts only while the image still exists;
        // otherwise the page is read again and the entry replaced.
        if (const auto found = cache.find(key); found != cache.end() && images.contains(found->second)) {
            image = found->second;
        } else {
            KQ_TRY(Image page, blend == 3 ? page_image_inverted(vram, key.texture_page, key.clut)
                                          : page_image(vram, key.texture_page, key.clut, blend == 1));
            image = images.add(std::move(page));
            cache[key] = *image;
        }
    }
    Material material;
    material.base_color_texture = image;
    // Unlike a puppet's parts, these surfaces are seen from both sides.
    material.cull_back_faces = false;
    material.alpha_cutoff = 0.5f;
    material.base_color = Color::linear(tint.x, tint.y, tint.z, 1.0f);
    switch (blend) {
        case 1: material.alpha_mode = AlphaMode::Blend; break;
        case 2: material.alpha_mode = AlphaMode::Add; break;
        case 3: {
            material.alpha_mode = AlphaMode::Multiply;
            // Tinting an inverted picture would shift its colours the wrong way, so the tint's
            // mean becomes the alpha instead, at most 1: a tint of (0.2, 0.4, 0.6) gives 0.4.
            const float m = std::min((tint.x + tint.y + tint.z) / 3.0f, 1.0f);
            material.base_color = Color::linear(1.0f, 1.0f, 1.0f, m);
            break;
        }
        case 4:
            material.alpha_mode = AlphaMode::Add;
            material.base_color.a = 0.25f;
            break;
        default: material.alpha_mode = AlphaMode::Mask; break;
    }
    return materials.add(std::move(material));
}

// Frees the meshes and materials of the root's children, where build_prop puts them; a mesh on the
// root itself is not looked at. Images stay, as the TextureCache shares them between props.
void despawn_prop(engine::World& world, engine::Entity root) {
    auto& meshes = engine::assets<engine::Mesh>(world);
    auto& materials = engine::assets<engine::Material>(world);
    // Copied so that the walk does not depend on the world's own list, and handles are read before
    // the entities go.
    const std::vector<engine::Entity> children(world.children_of(root).begin(), world.children_of(root).end());
    for (const engine::Entity child : children) {
        if (const auto* mesh = world.get<engine::Mesh3d>(child)) meshes.remove(mesh->mesh);
        if (const auto* material = world.get<engine::MeshMaterial>(child)) materials.remove(material->material);
    }
    world.despawn(root);
}

// Builds a prop that is not animated: a bare root with one child for each material group. Nothing
// is spawned until every material exists, so an error leaves no entities behind; images already
// read stay in the cache for the next attempt.
Result<engine::Entity> build_prop(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                                  engine::Assets<engine::Material>& materials, engine::Assets<engine::Image>& images,
                                  std::span<const MeshTriangle> triangles, const vram::Vram& vram, TextureCache& cache,
                                  const glm::vec3& tint, std::optional<engine::RenderLayers> layers) {
    std::vector<PuppetPart> made;
    std::vector<std::optional<LightingVertices>> lit;
    for (const auto& [key, indices] : group_triangles(triangles)) {
        const std::uint8_t blend = blend_code(key);
        std::optional<PageWords> texture;
        if (!key.untextured) texture = PageWords{key.texture_page, key.clut};
        auto material = texture_material(materials, images, texture, blend, tint, vram, cache);
        if (!material) {
            remove_assets(meshes, materials, nullptr, made);
            return std::unexpected(std::move(material.error()));
        }
        Mesh mesh = group_mesh(triangles, indices);
        if (key.untextured) {
            for (const std::uint32_t i : indices) {
                const Rgb8 c = flat_colour(triangles[i]);
                // The flat colour is repeated for the triangle's three vertices.
                mesh.colors.insert(mesh.colors.end(), 3, glm::vec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f));
            }
        } else {
            bool gouraud = false;
            // One shaded triangle means the whole group needs colours, since a mesh has either one
            // for every vertex or none. Its plain neighbours get 128, which comes out as 1.0 and
            // leaves their texture unchanged.
            for (const std::uint32_t i : indices) gouraud = gouraud || triangles[i].gouraud;
            if (gouraud) {
                for (const std::uint32_t i : indices) {
                    for (const std::size_t c : kEmitOrder) {
                        const Rgb8 b =
                            triangles[i].gouraud ? unpack(triangles[i].corner_colours[c]) : Rgb8{128, 128, 128};
                        mesh.colors.emplace_back(b[0] / 128.0f, b[1] / 128.0f, b[2] / 128.0f, 1.0f);
                    }
                }
            }
        }
        std::optional<LightingVertices> lighting;
        // Multiplying groups are left out, as their page is inverted and a brighter vertex colour
        // would weaken the darkening. For the other groups with normals, the colours set above
        // give way to the unlit base colours that later shading starts from.
        if (blend != 3 && any_lit(triangles, indices)) {
            lighting = lighting_vertices(triangles, indices, !key.untextured, 1.0f);
            mesh.colors = vertex_colours(*lighting, nullptr);
        }
        PuppetPart part;
        part.mesh = meshes.add(std::move(mesh));
        part.material = *material;
        made.push_back(std::move(part));
        lit.push_back(std::move(lighting));
    }
    const Entity root = commands.spawn(engine::Transform{});
    for (std::size_t i = 0; i < made.size(); ++i) {
        const Entity child =
            commands.spawn(engine::Mesh3d{made[i].mesh}, engine::MeshMaterial{made[i].material}, engine::Transform{});
        if (layers) commands.insert(child, *layers);
        // Only lit children carry their lighting data, so its presence tells which meshes can be
        // shaded again.
        if (lit[i]) commands.insert(child, std::move(*lit[i]));
        commands.set_parent(child, root);
    }
    return root;
}

Result<engine::Entity> build_vram_quad(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                                       engine::Assets<engine::Material>& materials,
                                       engine::Assets<engine::Image>& images, const glm::vec3& origin,
                                       const std::array<glm::vec3, 2>& axes, const std::array<glm::vec2, 4>& corners,
                                       const UvRect& uvs, const QuadTexture& texture, const vram::Vram& vram,
                                       TextureCache& cache) {
    // The material is made first, so a page that can't be read leaves no mesh behind.
    KQ_TRY(const Handle<Material> material,
           texture_material(materials, images, PageWords{texture.texture_page, texture.clut}, texture.blend,
                            texture.tint, vram, cache));
    Mesh mesh;
    // Corners are in hundredths along the axes, while `origin` is in engine units already: a
    // corner of (50, 0) lies half an axis length from it.
    for (const glm::vec2& c : corners) mesh.positions.push_back(origin + (axes[0] * c.x + axes[1] * c.y) / 100.0f);
    mesh.normals.assign(4, glm::vec3(0, 0, 1));
    // The four corners must go around the quad, starting at the uv rectangle's left top, because
    // both triangles below share the diagonal from 0 to 2.
    mesh.uvs = {{uvs.left, uvs.top}, {uvs.right, uvs.top}, {uvs.right, uvs.bottom}, {uvs.left, uvs.bottom}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    const Handle<Mesh> handle = meshes.add(std::move(mesh));
    return commands.spawn(engine::Mesh3d{handle}, engine::MeshMaterial{material}, engine::Transform{});
}

// ---- Sprite strips

SpriteSegment read_sprite_segment(std::span<const std::uint8_t, kSpriteSegmentSize> record) {
    // Start and end are three doubles each, at bytes 0 and 24, followed by the colour at 48 and
    // the width as a float at 52. Byte 51 is not read.
    SpriteSegment s;
    for (std::size_t k = 0; k < 3; ++k) {
        s.from[k] = f64_at(record, 8 * k);
        s.to[k] = f64_at(record, 24 + 8 * k);
    }
    s.colour = {record[48], record[49], record[50]};
    s.width = std::bit_cast<float>(bytes::le32(record.data() + 52));
    return s;
}

// Makes a flat strip for each segment, turned to the viewer by widening it at right angles to its
// direction as seen along the view axes. All strips share one mesh and one material, which belong
// to the caller; no entity is spawned.
SpriteMesh build_sprite_mesh(engine::Assets<engine::Mesh>& meshes, engine::Assets<engine::Material>& materials,
                             const ViewAxes& axes, std::span<const SpriteSegment> segments, bool additive) {
    Mesh mesh;
    const auto convert = [](const std::array<double, 3>& p) {
        // Divides while still in double and narrows afterwards, so large coordinates are rounded
        // to float only once.
        return glm::vec3(static_cast<float>(p[0] / 100.0), static_cast<float>(-p[1] / 100.0),
                         static_cast<float>(-p[2] / 100.0));
    };
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const SpriteSegment& s = segments[i];
        const glm::vec3 a = convert(s.from);
        const glm::vec3 b = convert(s.to);
        const glm::vec3 d = b - a;
        const glm::vec2 along(glm::dot(d, axes.right), glm::dot(d, axes.up));
        // A quarter turn of the direction on screen: (3, 4) gives (-4, 3), scaled to (-0.8, 0.6).
        glm::vec2 side(-along.y, along.x);
        const float length = glm::length(side);
        // A segment without length on screen, such as one pointing straight at the viewer, has no
        // direction to turn and is widened along the up axis, which avoids dividing by zero.
        side = length > 0.0f && std::isfinite(length) ? side / length : glm::vec2(0.0f, 1.0f);
        // Half the width goes to either side, in hundredths like the positions: a width of 10
        // moves each edge by 0.05.
        const glm::vec3 offset = (axes.right * side.x + axes.up * side.y) * (s.width * 0.5f / 100.0f);
        mesh.positions.insert(mesh.positions.end(), {a - offset, a + offset, b - offset, b + offset});
        mesh.colors.insert(mesh.colors.end(), 4,
                           glm::vec4(s.colour[0] / 255.0f, s.colour[1] / 255.0f, s.colour[2] / 255.0f, 1.0f));
        mesh.normals.insert(mesh.normals.end(), 4, glm::vec3(0, 0, 1));
        // The corners run along both long edges, so the quad splits as
        // (0, 1, 2) and (2, 1, 3).
        const auto base = static_cast<std::uint32_t>(4 * i);
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    Material material;
    material.cull_back_faces = false;
    material.alpha_mode = additive ? AlphaMode::Add : AlphaMode::Opaque;
    return SpriteMesh{meshes.add(std::move(mesh)), materials.add(std::move(material))};
}

}  // namespace kq::puppet
