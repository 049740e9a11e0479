/*
 * Answers questions from the page's script about the running game. SetProbedSession supplies the
 * session that the exported functions read. Both text functions write to the one g_Answer and
 * return a pointer into it, so a caller must copy the text before calling either again. Without a
 * running session they answer "null" and an empty text.
 */
#include "app/web/PageProbe.h"

#include "app/session/GameSession.h"
#include "app/session/ScenarioRunner.h"
#include "app/session/StatePath.h"

#include <cmath>
#include <emscripten.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <string>

namespace tw {
namespace {

GameSession* g_Session = nullptr;
std::string g_Answer;
int g_Frames = 0;

} // namespace

void SetProbedSession(GameSession* session) {
    g_Session = session;
}

void CountProbedFrame() {
    ++g_Frames;
}

} // namespace tw

extern "C" {

EMSCRIPTEN_KEEPALIVE int tw_frame_count() {
    return tw::g_Frames;
}

EMSCRIPTEN_KEEPALIVE const char* tw_read_state(const char* path) {
    using namespace tw;
    g_Answer = "null";
    if (g_Session == nullptr || !g_Session->IsRunning()) {
        return g_Answer.c_str();
    }
    StateReader reader(g_Session->GetEngine(), g_Session->Settings());
    if (GameScenarioHooks().addRoots) {
        GameScenarioHooks().addRoots(reader);
    }
    std::string error;
    // A path that cannot be read leaves the answer at "null"; the reason in error is not passed
    // on.
    if (const std::optional<StateReader::Value> value = reader.Read(path, error)) {
        g_Answer = value->json.dump();
    }
    return g_Answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tw_steer_to(const char* path) {
    using namespace tw;
    g_Answer = "";
    if (g_Session == nullptr || !g_Session->IsRunning() || !GameScenarioHooks().leader) {
        return g_Answer.c_str();
    }
    Engine& engine = g_Session->GetEngine();
    GameObject* target = engine.GetScene().Find(path);
    GameObject* leader = GameScenarioHooks().leader(engine);
    if (target == nullptr || leader == nullptr) {
        return g_Answer.c_str();
    }
    // Height is ignored. The angle runs from +z towards +x, less the camera's yaw, so sine and
    // cosine become the stick's x and y. With a yaw of 0 and a target 3 along x and 4 along z, the
    // answer is 0.6, 0.8 and a distance of 5.
    const glm::vec3 d = target->GetTransform().Position() - leader->GetTransform().Position();
    const glm::vec2 flat(d.x, d.z);
    const float cameraYaw =
        GameScenarioHooks().cameraYaw ? glm::radians(GameScenarioHooks().cameraYaw(engine)) : 0.0f;
    const float a = std::atan2(flat.x, flat.y) - cameraYaw;
    g_Answer = std::to_string(std::sin(a)) + " " + std::to_string(std::cos(a)) + " " +
               std::to_string(glm::length(flat));
    return g_Answer.c_str();
}

} // extern "C"
