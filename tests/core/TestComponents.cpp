#include "TestComponents.h"

#include "engine/core/CoreComponents.h"

namespace coretest {

std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

void registerTestTypes() {
    engine::registerCoreComponents();
    TypeRegistry::add<Recorder>("Recorder");
}

}  // namespace coretest
