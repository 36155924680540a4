// The install mode the hosts report: a release build is a store install, any other a test build.
#include "app/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/storage/prefs.h"
#include "game/services/tk_manager.h"

namespace fs = std::filesystem;

namespace {

// One row ties the flag passed in to two expected answers: the mode HostBuildMode returns, and
// what IsTestBuild then reads from a world whose Platform was given that mode.
struct ModeCase {
    bool releaseBuild;
    engine::BuildMode mode;
    bool testBuild;
};

TEST(HostBuildMode, OnlyAReleaseBuildIsAStoreInstallAndNoTestBuild) {
    const ModeCase cases[] = {{false, engine::BuildMode::Development, true}, {true, engine::BuildMode::Store, false}};
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.releaseBuild ? "release" : "not release");
        EXPECT_EQ(graze::app::HostBuildMode(c.releaseBuild), c.mode);
        // Declared before the world, so it outlives the world and the Platform emplaced there from
        // *prefs.
        auto prefs = engine::storage::MakeMemoryPrefs();
        engine::World world;
        world.Emplace<engine::Platform>(
            *prefs, engine::PlatformSettings{.buildMode = graze::app::HostBuildMode(c.releaseBuild)});
        EXPECT_EQ(Tarvek::Velkit::TKManager::IsTestBuild(world), c.testBuild);
    }
}

// The binary under test reports what it was built as: a store install in the release preset only.
TEST(HostBuildMode, ASessionReportsTheModeItWasBuiltWith) {
#ifdef GRAZE_RELEASE
    // The expected value comes from the macro here and is compared with IsReleaseBuild, so the
    // test and the app must be built with the same setting.
    constexpr bool kRelease = true;
#else
    constexpr bool kRelease = false;
#endif
    EXPECT_EQ(graze::app::IsReleaseBuild(), kRelease);
    // The process id keeps test runs at the same time apart; clearing the folder first drops what
    // an earlier process with the same id left.
    const fs::path save = fs::temp_directory_path() / ("graze-session-build-mode-" + std::to_string(getpid()));
    fs::remove_all(save);
    graze::app::Options o;
    o.headless = true;
    o.saveDir = save.string();
    o.assetsDir = GRAZE_ASSETS_DIR;
    {
        // The inner scope ends the session before its save folder is removed.
        graze::app::Session session;
        ASSERT_EQ(session.Open(o), "");
        const auto* platform = session.world().Get<engine::Platform>();
        ASSERT_NE(platform, nullptr);
        EXPECT_EQ(platform->buildMode(), kRelease ? engine::BuildMode::Store : engine::BuildMode::Development);
        EXPECT_EQ(Tarvek::Velkit::TKManager::IsTestBuild(session.world()), !kRelease);
    }
    fs::remove_all(save);
}

}  // namespace
