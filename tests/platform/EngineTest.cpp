#include <gtest/gtest.h>
#include "platform/Engine.h"
TEST(Engine, Builds) { ml::Engine::Get().Tick(1.0 / 60); }
