#include "scene/SceneParts.h"

namespace hop {

void BuildServices(engine::Scene&) {}

}  // namespace hop
