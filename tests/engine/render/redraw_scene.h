/*
 * Builds a small scene in which each object gives the redraw tests one kind of change to make,
 * with pointers left open for them to alter. The constructor creates the camera, meshes and
 * widgets, then runs frames until the renderer has nothing left to catch up on. Tests then change
 * one thing, call frame() and look at what was drawn.
 */
#pragma once
// The scene the partial-redraw tests change: a lit, fogged ground, small opaque and transparent
// meshes, a shadow caster, a textured box and a few widgets, all settled.
#include <memory>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"
#include "render_fixture.h"

namespace redraw_test {
using namespace engine;

// All settled, so the next frame is an unchanged one.
struct RedrawScene : RenderFixture {
    // These pointers stay null when there is no backend, so tests check `backend` before using
    // them. The world owns the objects, and a pointer dangles once its object is destroyed.
    SceneObject* camera = nullptr;
    SceneObject *box = nullptr, *ball = nullptr, *glassA = nullptr, *glassB = nullptr, *caster = nullptr,
                *textured = nullptr, *ground = nullptr;
    TexturePtr texture;
    Text* label = nullptr;
    Image* badge = nullptr;
    SceneObject* panel = nullptr;

    explicit RedrawScene(bool hidden = true) : RenderFixture({540, 960}, hidden) {
        // Without a backend there is nothing to draw with, and the scene stays empty.
        if (!backend) return;
        camera = &world.create("Camera");
        camera->setTag("MainCamera");
        camera->add<Camera>().clearColor = {0.5f, 0.75f, 0.95f, 1};
        camera->setPosition({0, 4, -10});
        camera->lookAt({0, 0, 6});
        ground = &world.create("Ground");
        ground->add<MeshRenderer>(Primitive::Plane, makeMaterial({0.4f, 0.7f, 0.4f, 1}));
        ground->setLocalScale({8, 1, 40});
        box = &mesh("Box", Primitive::Box, {0.9f, 0.3f, 0.2f, 1}, {-2, 0.5f, 4});
        ball = &mesh("Ball", Primitive::Sphere, {0.2f, 0.4f, 0.9f, 1}, {2, 0.5f, 8});
        caster = &mesh("Caster", Primitive::Capsule, {0.9f, 0.9f, 0.2f, 1}, {0, 1.0f, 2});
        caster->require<MeshRenderer>().castShadow = true;
        // Seen from z -10, GlassA at z 6 is nearer than GlassB at z 7. Moving A to 7.5 swaps the
        // order in which they must be blended.
        glassA = &mesh("GlassA", Primitive::Sphere, {1, 1, 1, 0.5f}, {-0.6f, 1.5f, 6});
        glassB = &mesh("GlassB", Primitive::Sphere, {1, 0.2f, 0.2f, 0.5f}, {0.6f, 1.5f, 7});
        glassA->require<MeshRenderer>().material->transparent = true;
        glassB->require<MeshRenderer>().material->transparent = true;
        texture = std::make_shared<Texture>(8, 8);
        // A checkerboard whose pixel (0, 0) is dark, as 0 + 0 is even, so painting that pixel red
        // shows.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) texture->setPixel(x, y, (x + y) % 2 ? glm::u8vec4{255, 255, 255, 255} : glm::u8vec4{30, 30, 30, 255});
        textured = &mesh("Textured", Primitive::Box, {1, 1, 1, 1}, {3, 0.5f, 3});
        textured->require<MeshRenderer>().material->mainTexture = texture;

        auto& canvas = world.create("Canvas");
        canvas.add<Canvas>();
        panel = &world.create("Panel", &canvas);
        panel->add<UiRect>().anchor({0.5f, 0.9f}).size({400, 120});
        auto& plate = panel->add<Image>();
        plate.cornerRadius = 30;
        plate.color = {0.2f, 0.2f, 0.3f, 1};
        auto& text = world.create("Label", panel);
        text.add<UiRect>().stretch();
        label = &text.add<Text>();
        label->text = "Level 3";
        auto& icon = world.create("Badge", &canvas);
        icon.add<UiRect>().anchor({0.1f, 0.1f}).size({90, 90});
        badge = &icon.add<Image>();
        badge->color = {0.2f, 0.8f, 0.3f, 1};
        // Has to stay last: anything changed after it would show up in a test's first frame.
        frame(3);
    }
    SceneObject& mesh(const char* name, Primitive p, glm::vec4 color, glm::vec3 at) {
        auto& o = world.create(name);
        o.setPosition(at);
        o.setLocalScale(glm::vec3(0.8f));
        // Each mesh gets a material of its own, so editing one colour in place alters one object
        // on screen.
        o.add<MeshRenderer>(p, makeMaterial(color));
        return o;
    }
    Renderer& renderer() { return *backend->renderer(); }
};

}  // namespace redraw_test
