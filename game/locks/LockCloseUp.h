#pragma once
// What every close-up a lock container opens has in common: the two references the container hands
// over before the close-up's creation step, the tool its lock needs, and the two endings that give
// control back (to the container, and on success to the level manager).
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>

namespace game {

class LHContainer;
class ScriptManager;

class LockCloseUp : public engine::Behaviour {
public:
    engine::Ref<engine::Object> lockParent;  // the container's object, set by the container
    engine::Ref<engine::Object> activator;   // the player who used it; hidden while the close-up is up

    // The tool named by the lock ("" for none) and where the container's tool test leaves the
    // index of the inventory record that matched.
    virtual const std::string& neededTool() const = 0;
    virtual void storeToolIndex(int index) = 0;

    // The first close-up on `o`, looked for in the order lockpick, safe dial, bomb, wire panel.
    static LockCloseUp* findOn(engine::Object& o);

protected:
    template <class T>
    static void describeHandOver(engine::Describe<T>& d) {
        d.field("lockParent", &T::lockParent).field("activator", &T::activator);
        d.op("Exit", &T::Exit);
    }

    LHContainer* container() const;
    // The level manager: `gm` when set, else the object named "GameManager".
    ScriptManager* manager(engine::Object* gm) const;
    void playOnce(const engine::AudioClipRef& clip);

    // The success ending shared by the lockpick and the wire panel: player, gameplay camera and HUD
    // back, then the container unlocked and its activate functions run.
    void giveBackAfterSuccess(engine::Object* gm);
    // Failure: the fail sound, a second, then the container's object back, its fail functions run and
    // the close-up gone. The player's camera and HUD stay as the container left them: the fail
    // functions decide how play goes on.
    engine::Routine failEnding(engine::AudioClipRef sound);
    void unlockContainer();
    // The abort button: player, gameplay camera and HUD back, the lock as it was, the close-up gone.
    void abandon(engine::Object* gm);

public:
    // Shows the player again, switches the container on again and removes the close-up.
    void Exit();
};

}  // namespace game
