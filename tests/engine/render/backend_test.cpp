// The desktop backend's event handling: pointer (mouse and first touch) in drawable pixels
// with y up, keys and pads by name, focus, close, resize; and screenshots.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "render_fixture.h"

using namespace engine;

namespace {
// Builds SDL events by hand and gives them straight to the backend's handler, past SDL's queue, so
// a test controls exactly what arrives and in which order. The tests call step() after sending and
// before they read pressed, held or released, because those are states of a frame.
struct Events : RenderFixture {
    bool send(SDL_Event e) { return backend->handleEvent(e, world); }
    void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so the type decides which member may be filled: motion and button
        // events keep x and y in different structs.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        send(e);
    }
    // x and y are fractions of the drawable from 0 to 1, with y down, unlike the whole pixels that
    // mouse() takes.
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        send(e);
    }
    void key(SDL_Keycode k, bool down, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        send(e);
    }
    void pad(Uint8 button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = button;
        send(e);
    }
    void axis(Uint8 which, Sint16 v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = which;
        e.caxis.value = v;
        send(e);
    }
    void window(Uint8 ev) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = ev;
        send(e);
    }
    Input& in() { return world.input(); }
    void step() { world.frame(1.0f / 60.0f); }
};
}  // namespace

TEST(DesktopInput, MouseAndFirstTouchAreThePointerWithYUp) {
    Events t;
    ASSERT_EQ(t.backend->screenSize(), glm::ivec2(540, 960));
    EXPECT_EQ(t.in().screenSize(), glm::vec2(540, 960));
    t.mouse(SDL_MOUSEBUTTONDOWN, 100, 10);
    t.step();
    EXPECT_TRUE(t.in().pointerPressed());
    // The pointer sits at the pixel's centre and y is flipped: column 100 gives 100.5, row 10
    // gives 960 - 10.5 = 949.5.
    EXPECT_EQ(t.in().pointerPosition(), glm::vec2(100.5f, 960 - 10.5f));
    t.mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT);  // not the pointer
    t.mouse(SDL_MOUSEMOTION, 200, 900);
    t.step();
    EXPECT_TRUE(t.in().pointerHeld());
    EXPECT_EQ(t.in().pointerPosition(), glm::vec2(200.5f, 59.5f));
    t.mouse(SDL_MOUSEBUTTONUP, 200, 900);
    t.step();
    EXPECT_TRUE(t.in().pointerReleased());

    // Touch: normalised coordinates over the drawable; a second finger is ignored.
    t.finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f);
    t.finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
    t.step();
    EXPECT_TRUE(t.in().pointerPressed());
    // Finger 7 at a quarter of each side: 0.25 * 540 = 135, and (1 - 0.25) * 960 = 720. Touches
    // get no half-pixel shift.
    EXPECT_EQ(t.in().pointerPosition(), glm::vec2(135, 720));
    t.finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f);
    // Lifting the second finger must not end the press, which belongs to finger 7 until that one
    // goes up.
    t.finger(SDL_FINGERUP, 8, 0.9f, 0.9f);
    t.finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
    t.step();
    EXPECT_TRUE(t.in().pointerHeld());
    EXPECT_EQ(t.in().pointerPosition(), glm::vec2(270, 480));
    t.finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
    t.step();
    EXPECT_TRUE(t.in().pointerReleased());
}

TEST(DesktopInput, KeysAndPadsByName) {
    Events t;
    t.key(SDLK_LEFT, true);
    t.key(SDLK_a, true);
    t.key(SDLK_SPACE, true);
    t.key(SDLK_RETURN, true);
    t.key(SDLK_ESCAPE, true);
    t.pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    t.pad(SDL_CONTROLLER_BUTTON_A, true);
    t.step();
    // These are the engine's own key names: letters are upper case, and pad buttons carry the
    // prefix "Pad" so that they stay apart from the keyboard's "Left" or "A".
    for (const char* k : {"Left", "A", "Space", "Return", "Escape", "PadRight", "PadA"})
        EXPECT_TRUE(t.in().keyPressed(k)) << k;
    t.key(SDLK_LEFT, false);
    t.pad(SDL_CONTROLLER_BUTTON_A, false);
    t.step();
    EXPECT_TRUE(t.in().keyReleased("Left"));
    EXPECT_TRUE(t.in().keyReleased("PadA"));
    EXPECT_TRUE(t.in().keyHeld("PadRight"));
    // The left stick drives the same directions; the key is held while either holds it.
    t.axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    // The stick is pushed before the button is let go, so at no moment do both sources leave
    // PadRight free.
    t.pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    t.step();
    EXPECT_TRUE(t.in().keyHeld("PadRight"));
    t.axis(SDL_CONTROLLER_AXIS_LEFTX, 12000);  // inside the hysteresis: still held
    t.step();
    EXPECT_TRUE(t.in().keyHeld("PadRight"));
    t.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    // SDL's vertical stick axis grows downwards, so a negative value means up. Both axis events
    // fall in one frame, which therefore sees PadRight released and PadUp pressed together.
    t.axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);  // stick up
    t.step();
    EXPECT_TRUE(t.in().keyReleased("PadRight"));
    EXPECT_TRUE(t.in().keyPressed("PadUp"));
}

// A virtual pad attached before any window opens. A window that ends before reading its
// events leaves the pad's "added" event queued, so the next window is told twice.
TEST(DesktopInput, AnAttachedPadIsOpenedOnceAndItsButtonsArriveAsKeys) {
    // The test's hidden window never has the keyboard focus, without which SDL drops pad events.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL counts subsystem starts, so this one keeps the joystick system, and with it the virtual
    // pad, alive while the windows below come and go.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // The counts cover every controller axis and button, because the test later passes controller
    // button constants as raw joystick button numbers.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);  // to press its buttons
    ASSERT_TRUE(stick) << SDL_GetError();
    // Kept for the check after the pad is gone. Unlike a device index, an instance id is not
    // reused for another device.
    const SDL_JoystickID id = SDL_JoystickInstanceID(stick);
    { Events unread; }
    {
        Events t;
        t.backend->pumpEvents(t.world);
        EXPECT_EQ(t.backend->gamepadCount(), 1u);
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
        // Setting a virtual button only stores its state. SDL turns it into an event at its next
        // joystick update, so the pump has to come before the step.
        t.backend->pumpEvents(t.world);
        t.step();
        EXPECT_TRUE(t.in().keyPressed("PadA"));
        EXPECT_TRUE(t.in().keyPressed("PadLeft"));
        // Detached: closed, and so no longer counted.
        SDL_JoystickClose(stick);
        ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
        t.backend->pumpEvents(t.world);
        EXPECT_EQ(t.backend->gamepadCount(), 0u);
        // SDL finds only opened controllers by instance id, so null shows that the backend's own
        // handle was closed, not merely dropped from its count.
        EXPECT_EQ(SDL_GameControllerFromInstanceID(id), nullptr);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
}

TEST(DesktopInput, FocusCloseAndResize) {
    Events t;
    t.mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    // No step lies between the press and the focus loss, so both reach the same frame.
    t.window(SDL_WINDOWEVENT_FOCUS_LOST);
    t.step();
    EXPECT_FALSE(t.world.focused());
    EXPECT_FALSE(t.in().pointerHeld());  // a press cut off by the focus loss is released
    t.window(SDL_WINDOWEVENT_FOCUS_GAINED);
    t.step();
    EXPECT_TRUE(t.world.focused());

    SDL_SetWindowSize(t.backend->window(), 300, 400);
    // The size event is sent by hand because nothing pumps SDL's queue here. The backend and the
    // input must both report the new size before another frame is drawn.
    t.window(SDL_WINDOWEVENT_SIZE_CHANGED);
    EXPECT_EQ(t.backend->screenSize(), glm::ivec2(300, 400));
    EXPECT_EQ(t.in().screenSize(), glm::vec2(300, 400));
    t.frame();
    EXPECT_EQ(t.backend->renderer()->frameSize(), glm::ivec2(300, 400));
    EXPECT_EQ(t.pixels().rgba.size(), 300u * 400u * 4u);

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // A false result asks the caller to stop running. The quit event below checks the same answer
    // by the other route, through SDL's queue and pumpEvents().
    EXPECT_FALSE(t.send(close));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(t.backend->pumpEvents(t.world));
}

TEST(DesktopBackend, ScreenshotsWriteThePngOrSayWhyNot) {
    Events t;
    LogCapture cap;
    EXPECT_FALSE(t.backend->screenshot("/tmp/never.png"));
    EXPECT_EQ(cap.count(LogLevel::Error, "screenshot: no frame has been drawn"), 1);
    // With a frame drawn, the next failure can come only from the path.
    t.frame();
    EXPECT_FALSE(t.backend->screenshot("/no/such/dir/shot.png"));
    EXPECT_EQ(cap.count(LogLevel::Error, "screenshot: cannot write /no/such/dir/shot.png"), 1);
    auto path = std::filesystem::path(ZV_TEST_BIN_DIR) / "render_blank.png";
    EXPECT_TRUE(t.backend->screenshot(path.string()));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    EXPECT_FALSE(t.backend->waitsForVsync());  // offscreen: the runtime must pace itself
}

TEST(DesktopBackend, TheWorldAndTheBackendMayEndInEitherOrder) {
    std::string error;
    {
        // Held by pointer so that the world can be ended while the backend lives on.
        auto world = std::make_unique<World>();
        auto b = makeDesktopBackend(*world, {64, 64}, true, &error);
        ASSERT_TRUE(b) << error;
        world->frame(0.01f);
        world.reset();  // renderer gone first
        // Presenting must cope with the renderer having gone with its world, and the screenshot
        // then has no frame to save.
        b->present();
        EXPECT_FALSE(b->screenshot("/tmp/x.png"));
    }
    {
        World world;
        auto b = makeDesktopBackend(world, {64, 64}, true, &error);
        ASSERT_TRUE(b) << error;
        // A world takes one renderer, so the second backend comes back null with the reason in
        // error, and the first stays in place.
        EXPECT_FALSE(makeDesktopBackend(world, {64, 64}, true, &error));
        EXPECT_EQ(error, "the world already has a renderer");
        b.reset();  // context gone first; the renderer stays inert
        world.frame(0.01f);
        // The world still owns the renderer after the backend has ended. It must have let go of
        // its GPU side, and the frame above must run without it.
        EXPECT_FALSE(world.subsystem<Renderer>()->hasGpu());
    }
}
