#pragma once

namespace engine {
// MeshRenderer, Light, LineRenderer, Figure and BoneAttachment (idempotent). 3D texts are the UI module's
// "Text3D" component; the renderer draws what UiModule::appendTexts3D hands it.
void registerRenderComponents();
}  // namespace engine
