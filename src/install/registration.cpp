#include "install/registration.h"

#include "platform/registry.h"

namespace install {

base::Status setRunKey(platform::Registry& registry, std::string_view exePath, bool on) {
    platform::RegistryHandle handle = 0;
    const std::int32_t opened = registry.createKey(kRunKey, platform::kKeyWrite, handle);
    if (opened != platform::kErrorSuccess) {
        return base::Error("자동 시작 레지스트리 접근: " + registry.errorText(opened) + " / " +
                           std::to_string(opened));
    }
    platform::RegistryKey key(registry, handle);
    if (on) {
        auto data = platform::registryText("\"" + std::string(exePath) + "\" --agent");
        if (!data) return data.error();
        const std::int32_t set = registry.setValue(key.get(), kRunValue, platform::kRegSz, *data);
        if (set != platform::kErrorSuccess) {
            return base::Error("자동 시작 등록 실패: " + std::to_string(set));
        }
        return {};
    }
    const std::int32_t removed = registry.deleteValue(key.get(), kRunValue);
    if (removed != platform::kErrorSuccess && removed != platform::kErrorFileNotFound) {
        return base::Error("자동 시작 해제 실패: " + std::to_string(removed));
    }
    return {};
}

bool autoStartEnabled(platform::Platform& platform) {
    auto result = platform.system->runProcess(
        "reg",
        {"query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v",
         std::string(kRunValue)},
        std::chrono::seconds(10));
    return result.ok() && result->exitCode == 0 &&
           result->output.find(kRunValue) != std::string::npos;
}

}  // namespace install
