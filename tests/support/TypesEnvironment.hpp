#pragma once
#include <gtest/gtest.h>

namespace cs::test {

/// Makes a test program's registration calls before its first test, as a program's main does.
/// Each test program names its calls once: `CS_TEST_REGISTERS_TYPES(RegisterPlatformTypes();)`.
class TypesEnvironment : public ::testing::Environment {
public:
    explicit TypesEnvironment(void (*registerTypes)()) : registerTypes_(registerTypes) {}
    void SetUp() override { registerTypes_(); }

private:
    void (*registerTypes_)();
};

}  // namespace cs::test

#define CS_TEST_REGISTERS_TYPES(calls)                                                        \
    namespace {                                                                               \
    [[maybe_unused]] ::testing::Environment* const csTypesEnvironment =                       \
        ::testing::AddGlobalTestEnvironment(new ::cs::test::TypesEnvironment(+[] { calls })); \
    }
