// The floor the game is measured against: an SDL2 window with an OpenGL 3.3 core context that
// only clears itself, 540 x 960, at 60 frames a second (swap interval 1 where the driver paces,
// else a sleep to the next frame). Prints "First frame shown" (flushed) after its first swap,
// then runs for the given number of seconds (default 10).
//
// With --draw it also draws one lit, fogged triangle per frame through a program shaped like
// the game's mesh shading (normal, light, ambient, distance fog) into a window with a depth
// buffer: the floor for a program that draws anything at all on this driver, i.e. the price of
// compiling one program and its first-draw variant, and of the per-frame shading.
//
//   zavtik_bare_gl [seconds] [--draw]
#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

const char* kVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vWorld = aPos;
    vNormal = aNormal;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kFs = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uFogRange;  // start, end, on
uniform vec3 uCameraPos;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 c = uColor.rgb * (uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0));
    if (uFogRange.z > 0.5) {
        float f = clamp((length(vWorld - uCameraPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        c = mix(c, uFogColor, f);
    }
    fragColor = vec4(c, uColor.a);
}
)";

GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        std::exit(1);
    }
    return s;
}

// The triangle's program and vertex array, bound and with its uniforms set.
void prepareTriangle() {
    GLuint p = glCreateProgram();
    glAttachShader(p, compile(GL_VERTEX_SHADER, kVs));
    glAttachShader(p, compile(GL_FRAGMENT_SHADER, kFs));
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "program does not link\n");
        std::exit(1);
    }
    glUseProgram(p);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, identity);
    glUniform4f(glGetUniformLocation(p, "uColor"), 0.95f, 0.55f, 0.2f, 1.0f);
    glUniform3f(glGetUniformLocation(p, "uLightDir"), -0.3f, -0.8f, -0.5f);
    glUniform3f(glGetUniformLocation(p, "uLightColor"), 0.8f, 0.8f, 0.75f);
    glUniform3f(glGetUniformLocation(p, "uAmbient"), 0.35f, 0.38f, 0.45f);
    glUniform3f(glGetUniformLocation(p, "uFogColor"), 0.5f, 0.78f, 0.98f);
    glUniform3f(glGetUniformLocation(p, "uFogRange"), 0.0f, 3.0f, 1.0f);
    glUniform3f(glGetUniformLocation(p, "uCameraPos"), 0.0f, 0.0f, -1.0f);
    const float vertices[] = {-0.8f, -0.8f, 0.0f, 0.0f, 0.3f, -1.0f, 0.8f, -0.8f, 0.5f,
                              0.0f,  0.3f,  -1.0f, 0.0f, 0.8f, 0.2f, 0.0f, 0.3f, -1.0f};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnable(GL_DEPTH_TEST);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    bool draw = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--draw") == 0)
            draw = true;
        else
            seconds = std::atof(argv[i]);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (draw) SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540, 960,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(1);
    if (draw) prepareTriangle();
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(16667);
    const auto start = clock::now();
    auto next = start;
    bool first = true;
    while (std::chrono::duration<double>(clock::now() - start).count() < seconds) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return 0;
        glClearColor(0.5f, 0.78f, 0.98f, 1.0f);
        glClear(draw ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
        if (draw) glDrawArrays(GL_TRIANGLES, 0, 3);
        SDL_GL_SwapWindow(window);
        if (first) {
            glFinish();
            std::printf("First frame shown\n");
            std::fflush(stdout);
            first = false;
        }
        next += frame;
        std::this_thread::sleep_until(next);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
