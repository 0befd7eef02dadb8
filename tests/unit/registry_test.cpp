#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "data_files_support.h"

#ifdef _WIN32
#include "platform/platform.h"
#else
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/sim/sim_registry.h"
#endif

namespace {

using platform::RegistryHandle;
using platform::RegistryKey;

// The registry this build talks to: HKEY_CURRENT_USER itself on Windows (under a scratch key
// that the test removes), the simulated one with a scratch file on Linux.
class RegistryContract : public ::testing::Test {
protected:
    RegistryContract() {
#ifdef _WIN32
        registry_ = platform::makeNativePlatform().registry;
#else
        registry_ = std::make_unique<platform::sim::SimRegistry>(folder_ / "registry.json");
#endif
        std::random_device device;
        base_ = "Software\\QuorvantileUnitTest" + std::to_string(device());
    }
    ~RegistryContract() override {
        for (const char* child : {"\\A\\B", "\\A", ""}) (void)registry().deleteKey(base_ + child);
    }

    platform::Registry& registry() { return *registry_; }

    RegistryKey open(const std::string& path, std::uint32_t access, std::int32_t expected = 0) {
        RegistryHandle handle = 0;
        EXPECT_EQ(registry().openKey(path, access, handle), expected) << path;
        return RegistryKey(registry(), handle);
    }
    RegistryKey create(const std::string& path, std::uint32_t access) {
        RegistryHandle handle = 0;
        EXPECT_EQ(registry().createKey(path, access, handle), 0) << path;
        return RegistryKey(registry(), handle);
    }

    data_testing::TempFolder folder_;
    std::unique_ptr<platform::Registry> registry_;
    std::string base_;
};

TEST_F(RegistryContract, KeysAreCreatedWithTheirParentsAndFoundInAnyLetterCase) {
    EXPECT_FALSE(open(base_, platform::kKeyRead, platform::kErrorFileNotFound));
    {
        auto key = create(base_ + "\\A\\B", platform::kKeyWrite);
        EXPECT_TRUE(key);
    }
    EXPECT_TRUE(open(base_, platform::kKeyRead));
    std::string upper = base_ + "\\a\\b";
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(open(upper, platform::kKeyRead));

    // A key with sub-keys stays; leaves go first.
    EXPECT_NE(registry().deleteKey(base_ + "\\A"), 0);
    EXPECT_EQ(registry().deleteKey(base_ + "\\A\\B"), 0);
    EXPECT_EQ(registry().deleteKey(base_ + "\\A"), 0);
    EXPECT_EQ(registry().deleteKey(base_ + "\\A"), platform::kErrorFileNotFound);
    EXPECT_FALSE(open(base_ + "\\A", platform::kKeyRead, platform::kErrorFileNotFound));
}

TEST_F(RegistryContract, TextValuesKeepTheirBytesAndReportTheirSize) {
    auto key = create(base_, platform::kKeyWrite);
    auto text = platform::registryText(R"(C:\앱\Quorvantile\QuorvantileAgent.exe)");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(registry().setValue(key.get(), "InstallPath", platform::kRegSz, *text), 0);
    EXPECT_EQ(registry().setValue(key.get(), "", platform::kRegSz, *platform::registryText("def")),
              0);
    EXPECT_EQ(registry().setValue(key.get(), "Count", platform::kRegDword,
                                  platform::registryDword(0x01020304)),
              0);

    auto reader = open(base_, platform::kKeyRead);
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    ASSERT_EQ(registry().queryValue(reader.get(), "installpath", &type, nullptr, &size), 0);
    EXPECT_EQ(type, platform::kRegSz);
    EXPECT_EQ(size, text->size());  // the NUL counts

    std::vector<std::uint8_t> small(4);
    std::uint32_t smallSize = 4;
    EXPECT_EQ(registry().queryValue(reader.get(), "InstallPath", &type, small.data(), &smallSize),
              platform::kErrorMoreData);
    EXPECT_EQ(smallSize, text->size());

    std::vector<std::uint8_t> buffer(size);
    ASSERT_EQ(registry().queryValue(reader.get(), "InstallPath", &type, buffer.data(), &size), 0);
    EXPECT_EQ(buffer, *text);
    EXPECT_EQ(platform::registryTextValue(buffer), R"(C:\앱\Quorvantile\QuorvantileAgent.exe)");

    std::vector<std::uint8_t> dword(4);
    std::uint32_t dwordSize = 4;
    ASSERT_EQ(registry().queryValue(reader.get(), "Count", &type, dword.data(), &dwordSize), 0);
    EXPECT_EQ(type, platform::kRegDword);
    EXPECT_EQ(dword, (std::vector<std::uint8_t>{4, 3, 2, 1}));

    std::vector<std::uint8_t> unnamed(8);
    std::uint32_t unnamedSize = 8;
    ASSERT_EQ(registry().queryValue(reader.get(), "", &type, unnamed.data(), &unnamedSize), 0);
    EXPECT_EQ(platform::registryTextValue(std::span(unnamed.data(), unnamedSize)), "def");

    EXPECT_EQ(registry().queryValue(reader.get(), "Missing", &type, nullptr, &size),
              platform::kErrorFileNotFound);
}

TEST_F(RegistryContract, WritingNeedsAWritableKeyAndDeletingTwiceIsNotFound) {
    {
        auto key = create(base_, platform::kKeyWrite);
        EXPECT_EQ(
            registry().setValue(key.get(), "Run", platform::kRegSz, *platform::registryText("x")),
            0);
    }
    auto reader = open(base_, platform::kKeyRead);
    EXPECT_EQ(
        registry().setValue(reader.get(), "Run", platform::kRegSz, *platform::registryText("y")),
        platform::kErrorAccessDenied);
    EXPECT_EQ(registry().deleteValue(reader.get(), "Run"), platform::kErrorAccessDenied);

    auto writer = open(base_, platform::kKeyWrite | platform::kKeyRead);
    EXPECT_EQ(registry().deleteValue(writer.get(), "run"), 0);
    EXPECT_EQ(registry().deleteValue(writer.get(), "Run"), platform::kErrorFileNotFound);
    EXPECT_FALSE(registry().errorText(platform::kErrorFileNotFound).empty());
    EXPECT_NE(registry().errorText(platform::kErrorFileNotFound),
              registry().errorText(platform::kErrorAccessDenied));
}

// The calls the product makes: a missing key or value is told by its kind, and each failure
// reads as the product's messages quote it.
TEST_F(RegistryContract, ProductCallsReportTheKindAndTheTextsTheMessagesQuote) {
    const auto missing = registry().open(base_, platform::kKeyRead);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind(), base::ErrorKind::NotFound);
    EXPECT_EQ(missing.error().text(), registry().errorText(platform::kErrorFileNotFound) + " / 2");
    const auto removedMissingKey = registry().removeKey(base_);
    EXPECT_EQ(removedMissingKey.error(), base::Error(base::ErrorKind::NotFound, "2"));

    {
        auto writer = registry().create(base_, platform::kKeyWrite | platform::kKeyRead);
        ASSERT_TRUE(writer.ok()) << writer.error().text();
        const auto text = platform::registryText(R"(C:\앱\Quorvantile\QuorvantileAgent.exe)");
        ASSERT_TRUE(registry().write(*writer, "InstallPath", platform::kRegSz, *text).ok());
        const auto read = registry().read(*writer, "installpath");
        ASSERT_TRUE(read.ok()) << read.error().text();
        EXPECT_EQ(read->type, platform::kRegSz);
        EXPECT_EQ(read->data, *text);
        EXPECT_EQ(registry().read(*writer, "Missing").error(),
                  base::Error(base::ErrorKind::NotFound, "2"));
        EXPECT_TRUE(registry().removeValue(*writer, "InstallPath").ok());
        EXPECT_EQ(registry().removeValue(*writer, "InstallPath").error(),
                  base::Error(base::ErrorKind::NotFound, "2"));
    }
    const auto reader = registry().open(base_, platform::kKeyRead);
    ASSERT_TRUE(reader.ok()) << reader.error().text();
    EXPECT_EQ(
        registry().write(*reader, "Run", platform::kRegSz, *platform::registryText("y")).error(),
        base::Error(base::ErrorKind::Other, "5"));
}

TEST(RegistryText, IsUtf16WithItsNul) {
    EXPECT_EQ(*platform::registryText("a가"),
              (std::vector<std::uint8_t>{'a', 0, 0x00, 0xAC, 0, 0}));
    EXPECT_EQ(*platform::registryText(""), (std::vector<std::uint8_t>{0, 0}));
    auto withNul = platform::registryText(std::string("a\0b", 3));
    ASSERT_FALSE(withNul.ok());
    EXPECT_EQ(withNul.error().text(), "invalid argument");
    const std::vector<std::uint8_t> odd = {'h', 0, 'i', 0, 'x'};
    EXPECT_EQ(platform::registryTextValue(odd), "hi");
}

#ifndef _WIN32

// ---- the simulated registry's own promises ------------------------------------------------

TEST(SimRegistry, AnotherProcessSeesWhatOneWrote) {
    data_testing::TempFolder folder;
    const std::string file = folder / "registry.json";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::sim::SimRegistry writer(file);
        RegistryHandle handle = 0;
        int code = writer.createKey("Software\\Quorvantile", platform::kKeyWrite, handle);
        if (code == 0) {
            code = writer.setValue(handle, "InstallPath", platform::kRegSz,
                                   *platform::registryText("/x/Quorvantile/QuorvantileAgent.exe"));
        }
        ::_exit(code == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    platform::sim::SimRegistry reader(file);
    RegistryHandle handle = 0;
    ASSERT_EQ(reader.openKey("software\\quorvantile", platform::kKeyRead, handle), 0);
    std::vector<std::uint8_t> data(200);
    std::uint32_t size = 200;
    std::uint32_t type = 0;
    ASSERT_EQ(reader.queryValue(handle, "InstallPath", &type, data.data(), &size), 0);
    EXPECT_EQ(platform::registryTextValue(std::span(data.data(), size)),
              "/x/Quorvantile/QuorvantileAgent.exe");
    EXPECT_EQ(reader.closeKey(handle), 0);
    EXPECT_EQ(reader.closeKey(handle), platform::kErrorInvalidHandle);
    EXPECT_EQ(reader.openHandles(), 0u);

    // The file is readable by people and scripts.
    const std::string text = data_testing::readText(file);
    EXPECT_NE(text.find("\"Software\\\\Quorvantile\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"text\": \"/x/Quorvantile/QuorvantileAgent.exe\""), std::string::npos)
        << text;
}

TEST(SimRegistry, KeysDeletedElsewhereAndBrokenFilesAreReported) {
    data_testing::TempFolder folder;
    const std::string file = folder / "registry.json";
    platform::sim::SimRegistry one(file);
    platform::sim::SimRegistry other(file);
    RegistryHandle handle = 0;
    ASSERT_EQ(one.createKey("Software\\Gone", platform::kKeyAllAccess, handle), 0);
    ASSERT_EQ(other.deleteKey("Software\\Gone"), 0);
    EXPECT_EQ(one.setValue(handle, "x", platform::kRegSz, *platform::registryText("y")),
              platform::kErrorKeyDeleted);
    EXPECT_EQ(one.closeKey(handle), 0);

    data_testing::writeText(file, "{ not json");
    EXPECT_NE(one.openKey("Software", platform::kKeyRead, handle), 0);
    EXPECT_NE(one.createKey("Software\\New", platform::kKeyWrite, handle), 0);
    EXPECT_EQ(data_testing::readText(file), "{ not json");  // never overwritten
}

TEST(SimRegistry, ReadingAnEmptyRegistryLeavesNoTrace) {
    data_testing::TempFolder folder;
    const std::string file = folder / "never-made/registry.json";
    platform::sim::SimRegistry registry(file);
    RegistryHandle handle = 0;
    EXPECT_EQ(registry.openKey("Software\\Quorvantile", platform::kKeyRead, handle),
              platform::kErrorFileNotFound);
    EXPECT_EQ(registry.deleteKey("Software\\Quorvantile"), platform::kErrorFileNotFound);
    EXPECT_FALSE(data_testing::exists(installpaths::folderOf(file)));

    ASSERT_EQ(registry.createKey("Software\\Quorvantile", platform::kKeyWrite, handle), 0);
    EXPECT_TRUE(data_testing::exists(file));
    EXPECT_EQ(registry.closeKey(handle), 0);
}

TEST(SimRegistry, TheFileLocationComesFromTheEnvironment) {
    const char* saved = std::getenv("QV_SIM_REGISTRY");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("QV_SIM_REGISTRY", "/tmp/chosen/registry.json", 1);
    EXPECT_EQ(platform::sim::SimRegistry::defaultFile(), "/tmp/chosen/registry.json");
    ::unsetenv("QV_SIM_REGISTRY");
    const std::string fallback = platform::sim::SimRegistry::defaultFile();
    EXPECT_TRUE(fallback.ends_with("quorvantile-sim/registry.json")) << fallback;
    if (saved != nullptr) ::setenv("QV_SIM_REGISTRY", previous.c_str(), 1);
}

#endif

}  // namespace
