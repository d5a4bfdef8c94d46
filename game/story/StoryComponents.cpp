/*
 * Enters the story behaviours in the type registry under fixed names; it has to run before the
 * registry is asked for one of them.
 */
#include "game/story/StoryComponents.h"

#include "engine/core/TypeRegistry.h"
#include "game/story/Conversation.h"
#include "game/story/ConversationHandler.h"
#include "game/story/DistractCutSceneCafe.h"
#include "game/story/LerpCamera.h"
#include "game/story/LevelCutScenes.h"

namespace game {

void registerStoryComponents() {
    // The string is independent of the class name, so renaming a class leaves the name it is
    // registered under unchanged.
    engine::TypeRegistry::add<Conversation>("Conversation");
    engine::TypeRegistry::add<ConversationHandler>("ConversationHandler");
    engine::TypeRegistry::add<Level1CutScene>("Level1CutScene");
    engine::TypeRegistry::add<Level4CutScene>("Level4CutScene");
    engine::TypeRegistry::add<Level8CutScene>("Level8CutScene");
    engine::TypeRegistry::add<Level10CutScene>("Level10CutScene");
    engine::TypeRegistry::add<DistractCutSceneCafe>("DistractCutSceneCafe");
    engine::TypeRegistry::add<LerpCamera>("LerpCamera");
}

}  // namespace game
