// The system's key state behind the recording's held keys: GetAsyncKeyState through the Windows
// hooks, following what goes into the input stream. Windows only (run under Wine in CI); the
// simulated desktop's key state is covered by the held-keys tests.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <memory>

#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_input.h"

namespace {

// F24: on no keyboard, bound to nothing.
constexpr std::uint32_t kF24 = 0x87;

TEST(Win32KeyState, FollowsTheKeysSentAndAnswersOnlyForKeysAndButtons) {
    auto hooks = platform::win32::makeHooks();
    auto input = platform::win32::makeInput();
    ASSERT_EQ(hooks->systemHolds(platform::keyAction(kF24, false)), false);
    ASSERT_TRUE(input->send(platform::keyAction(kF24, false)).ok());
    EXPECT_EQ(hooks->systemHolds(platform::keyAction(kF24, false)), true);
    ASSERT_TRUE(input->send(platform::keyAction(kF24, true)).ok());
    EXPECT_EQ(hooks->systemHolds(platform::keyAction(kF24, false)), false);

    // Nothing holds the middle button here; codes no key has and text have no state.
    EXPECT_EQ(hooks->systemHolds(platform::buttonAction(platform::Button::Middle, false)), false);
    EXPECT_EQ(hooks->systemHolds(platform::keyAction(0, false)), std::nullopt);
    EXPECT_EQ(hooks->systemHolds(platform::keyAction(255, false)), std::nullopt);
    EXPECT_EQ(hooks->systemHolds(platform::textAction(u'a', false)), std::nullopt);
}

}  // namespace

#endif
