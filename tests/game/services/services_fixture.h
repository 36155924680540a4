#pragma once
// Launches of the game's services over one save: each launch is a fresh world with the platform,
// the configuration, the journal and the hub built from the real "TKManager" template.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/storage/prefs.h"
#include "game/content/assembly/content.h"
#include "game/framework/tk_bootstrapper.h"
#include "game/services/journal.h"
#include "game/services/tk_config.h"
#include "game/services/tk_manager.h"

namespace services_test {

struct Launches : testing::Test {
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    engine::BuildMode buildMode = engine::BuildMode::Development;
    Tarvek::Velkit::TKConfig config;
    std::unique_ptr<engine::World> world;
    engine::log::MemorySink log;
    std::string journalPath;

    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        journalPath = testing::TempDir() + name + ".jsonl";
        std::remove(journalPath.c_str());
    }
    void TearDown() override {
        world.reset();
        std::remove(journalPath.c_str());
    }

    // A new run over the same save, up to the end of its first frame unless told otherwise.
    Tarvek::Velkit::TKManager& Launch(bool firstFrame = true) {
        world.reset();
        world = std::make_unique<engine::World>();
        world->Provide<engine::storage::Prefs>(prefs.get());
        world->Emplace<engine::Platform>(*prefs, engine::PlatformSettings{.buildMode = buildMode});
        world->Emplace<Tarvek::Velkit::TKConfig>(config);
        world->Emplace<Tarvek::Velkit::Journal>(journalPath);
        EXPECT_EQ(Tarvek::content::Register(*world), "");
        Tarvek::Velkit::TKBootstrapper::ExecuteTKManager(*world);
        if (firstFrame) world->Step(1.0f / 60.0f);
        return *Tarvek::Velkit::TKManager::instance(*world);
    }

    std::vector<nlohmann::json> JournalLines() const {
        std::vector<nlohmann::json> lines;
        std::ifstream file(journalPath);
        for (std::string line; std::getline(file, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    // Lines of `service` and `event`, and with "name" equal to `name` when one is given.
    int Journaled(const std::string& service, const std::string& event, const std::string& name = "") const {
        int count = 0;
        for (const auto& line : JournalLines())
            if (line["service"] == service && line["event"] == event &&
                (name.empty() || line.value("name", "") == name))
                ++count;
        return count;
    }
};

}  // namespace services_test
