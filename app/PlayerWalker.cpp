#include "app/PlayerWalker.h"

#include "engine/core/Console.h"
#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/nav/NavModule.h"
#include "game/hero/ThirdPersonController.h"
#include "game/mission/ScriptManager.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

namespace app {

namespace {

using engine::Console;
using engine::Vec3;

// A stick moves in steps a player could not tell apart; quantising keeps a recording to one event
// per real change of direction instead of one per frame.
float quantise(float v) { return std::round(v * 16.0f) / 16.0f; }

std::string where(const Vec3& p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", p.x, p.z);
    return buf;
}

float flatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Steers the player to a point on the floor with the movement stick, seen from the gameplay camera
// as a player holding the stick would: the way is the navigation mesh's when the scene has one,
// recomputed now and then, so it goes round walls and through doorways.
class Walk {
public:
    Walk(engine::World& world, Vec3 target, float radius, float limit)
        : world_(world), target_(target), radius_(radius), framesLeft_(static_cast<int>(limit * 60.0f)) {}

    Console::Step step(std::string& error) {
        engine::Object* player = this->player();
        engine::Object* camera = world_.find("Main Camera");
        auto* input = world_.module<engine::InputModule>();
        // A scene that takes the player out of play (a tour, a dialogue) ends the walk where it took
        // over, as it would take the stick from a player; with no player from the start there is no walk.
        if (walking_ && player == walking_.get() && !player->activeInHierarchy() && input) {
            engine::log::info("walkto: a scene took the player out of play at {}", where(player->position()));
            return stop(), Console::Step::Done;
        }
        if (!player || !player->activeInHierarchy() || !input)
            return stop(), error = "walkto: there is no player in play to walk", Console::Step::Failed;
        const bool firstStep = !walking_;
        walking_ = player;
        const Vec3 at = player->position();
        if (flatDistance(at, target_) <= radius_) return stop(), Console::Step::Done;
        // A talk zone or a scene on the way takes the controls from the player, who then stands
        // where the game wants, or a final marker ends the level: the walk is over there, as a
        // player would let go of the stick. Controls already held when the walk began are an error
        // like any other standstill.
        const bool held = controlsHeld(*player) || levelOver();
        if (firstStep) heldAtStart_ = held;
        if (held && !heldAtStart_) return stop(), Console::Step::Done;
        if (--framesLeft_ < 0)
            return stop(), error = "walkto: the player did not reach " + where(target_) + " in time; it stands at " + where(at),
                   Console::Step::Failed;
        if (++sinceProgress_ > 180) {
            if (flatDistance(at, lastProgress_) < 0.1f)
                return stop(), error = "walkto: the player is stuck at " + where(at) + " on the way to " + where(target_),
                       Console::Step::Failed;
            sinceProgress_ = 0;
            lastProgress_ = at;
        }
        if (--replan_ <= 0) plan(at);
        while (!corners_.empty() && flatDistance(at, corners_.front()) < 0.35f && corners_.size() > 1) corners_.erase(corners_.begin());
        const Vec3 aim = corners_.empty() ? target_ : corners_.front();
        Vec3 way(aim.x - at.x, 0, aim.z - at.z);
        const float len = std::hypot(way.x, way.z);
        if (len < 1e-4f) return Console::Step::Again;
        way /= len;
        // Movement is read relative to the camera's view, flattened onto the floor.
        Vec3 fwd = camera ? camera->forward() : Vec3(0, 0, 1);
        fwd.y = 0;
        if (std::hypot(fwd.x, fwd.z) < 1e-3f) fwd = Vec3(0, 0, 1);
        fwd = glm::normalize(fwd);
        const Vec3 right(fwd.z, 0, -fwd.x);
        push(*input, quantise(glm::dot(way, right)), quantise(glm::dot(way, fwd)));
        return Console::Step::Again;
    }

private:
    bool levelOver() const {
        auto* sm = world_.findComponent<game::ScriptManager>();
        return sm && (sm->levelcomplete || sm->levelfailed);
    }

    engine::Object* player() const {
        if (auto* sm = world_.findComponent<game::ScriptManager>())
            if (engine::Object* p = sm->player.get()) return p;
        return world_.findWithTag("Player");
    }

    static bool controlsHeld(const engine::Object& player) {
        const auto* ctrl = player.getComponent<game::ThirdPersonController>();
        return ctrl && (ctrl->stopMove || ctrl->lockMovement);
    }

    void plan(const Vec3& at) {
        replan_ = 30;
        corners_.clear();
        const engine::NavMesh* mesh = engine::navigation(world_).mesh();
        if (!mesh) return;
        corners_ = mesh->findPath(at, target_, mesh->defaultSearchExtents());
        // The path ends on the mesh; a point a little off it (beside a wall) is walked to straight.
        if (!corners_.empty() && flatDistance(corners_.back(), target_) > 0.05f) corners_.push_back(target_);
    }

    void push(engine::InputModule& input, float h, float v) {
        std::string ignored;
        if (h != h_) input.setAxis("Horizontal", h_ = h, ignored);
        if (v != v_) input.setAxis("Vertical", v_ = v, ignored);
    }
    void stop() {
        if (auto* input = world_.module<engine::InputModule>()) push(*input, 0, 0);
    }

    engine::World& world_;
    Vec3 target_;
    float radius_;
    int framesLeft_;
    int replan_ = 0;
    int sinceProgress_ = 0;
    Vec3 lastProgress_{1e9f, 0, 1e9f};
    std::vector<Vec3> corners_;
    engine::Ref<engine::Object> walking_;  // the player this walk has moved
    float h_ = 2, v_ = 2;  // nothing pushed yet
    bool heldAtStart_ = false;
};

}  // namespace

void addPlayerWalker(Console& console) {
    console.addCommand("walkto", [](Console& c, const std::string& args, std::string& err) {
        std::istringstream in(args);
        float x = 0, z = 0, radius = 0.5f, limit = 60;
        std::string extra;
        if (!(in >> x >> z) || !std::isfinite(x) || !std::isfinite(z))
            return err = "walkto needs X Z [RADIUS [SECONDS]]: the point on the floor, how near is there (0.5 m) and how long it may take (60 s)", false;
        if (in >> radius) {
            if (!(radius > 0.05f && radius < 50)) return err = "walkto: RADIUS must be between 0.05 and 50 metres", false;
            if (in >> limit) {
                if (!(limit > 0 && limit <= 600)) return err = "walkto: SECONDS must be above 0 and at most 600", false;
            }
        }
        in.clear();
        if (in >> extra) return err = "walkto: unexpected \"" + extra + "\"", false;
        auto walk = std::make_shared<Walk>(c.world(), Vec3(x, 0, z), radius, limit);
        c.runEachFrame([walk](std::string& error) { return walk->step(error); });
        return true;
    });
}

}  // namespace app
