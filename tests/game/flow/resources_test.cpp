/*
 * Checks which map the loader picks for the player's level, and how it loads prefab series,
 * folders and JSON files and merges unload requests. The data manager counts the levels while the
 * loader remembers its choice in mapLast, so a test that wants a fresh pick sets mapLast to null
 * first. Levels 1 to 6 give indexes 0 to 5, and later levels draw from 2 to 5. Two tests register
 * bare scenes of their own, where numberMaps does not match the templates.
 */
#include <map>

#include "flow_fixture.h"

namespace flow_test {
namespace {

// The map GetMap gives at `level`, as its index.
int MapIndexAt(ResourcesManager& loader) {
    const auto chosen = loader.GetMap();
    EXPECT_NE(chosen, nullptr);
    // Drops the three letters of "Map", so "Map4" gives 4. A missing map gives -1, which also
    // fails the callers' range checks.
    return chosen ? std::stoi(chosen->name().substr(3)) : -1;
}

TEST_F(FlowFixture, LevelsOneToSixPlayTheMapsInOrder) {
    Start();
    for (int level = 1; level <= kMaps; ++level) {
        maps->mapLast(nullptr);
        EXPECT_EQ(data->GetLevel(), level);
        EXPECT_EQ(MapIndexAt(*maps), level - 1) << "level " << level;
        data->NextLevel();
    }
}

TEST_F(FlowFixture, PastTheLastMapEachLevelDrawsOneNeverAmongTheFirstTwo) {
    Start();
    // Six steps from level 1 reach level 7, the first level past the six maps.
    for (int level = 1; level < 7; ++level) data->NextLevel();
    std::set<int> drawn;
    // Levels 7 to 79 make 73 draws. With four equally likely maps, a given one would be missed
    // with a chance of (3/4)^73, below one in a billion, so the full set can be expected.
    for (int level = 7; level < 80; ++level) {
        maps->mapLast(nullptr);
        const int index = MapIndexAt(*maps);
        EXPECT_GE(index, 2);
        EXPECT_LT(index, kMaps);
        drawn.insert(index);
        data->NextLevel();
    }
    EXPECT_EQ(drawn, (std::set<int>{2, 3, 4, 5}));
}

TEST_F(FlowFixture, ARestartOfTheSameLevelKeepsItsRandomMap) {
    Start();
    for (int level = 1; level < 7; ++level) data->NextLevel();
    game->Win();  // level 8, the choice forgotten
    Step();
    game->state(States::Home);
    Step();
    ASSERT_TRUE(game->map);
    const std::string first = game->map->gameObject().name();
    // Five fresh draws from four maps would all match the first just once in 1024 runs, so a
    // loader that drew again on each restart would almost surely fail here.
    for (int restart = 0; restart < 5; ++restart) {
        game->state(States::Home);
        Step();
        EXPECT_EQ(game->map->gameObject().name(), first);
        EXPECT_EQ(MapsUnderGame(), std::vector<std::string>{first});
    }
}

TEST_F(FlowFixture, TemplatesAreLoadedOnceAndKeptForTheRun) {
    Start();
    const auto a = maps->GetMap();
    EXPECT_EQ(maps->GetMap(), a) << "the same choice within a level";
    maps->mapLast(nullptr);
    EXPECT_EQ(maps->GetMap(), a) << "the cached template, not a second load";
}

TEST_F(FlowFixture, AMissingMapTemplateGivesNothingAndSaysWhich) {
    world->RegisterScene("Sparse", [this](engine::World& w) {
        data = w.CreateObject("DataManager")->AddComponent<DataManager>();
        maps = w.CreateObject("ResourcesManager")->AddComponent<ResourcesManager>();
        maps->numberMaps = 8;  // Maps/Map6 and Maps/Map7 do not exist
    });
    ASSERT_TRUE(world->LoadScene("Sparse"));
    // Seven steps reach level 8, whose index is 7, so the log has to name Map7 and not Map6.
    for (int level = 1; level < 8; ++level) data->NextLevel();
    EXPECT_EQ(maps->GetMap(), nullptr);
    EXPECT_TRUE(log.Contains("there is no map template \"Maps/Map7\""));
}

TEST_F(FlowFixture, NoMapsAtAllIsAConfigurationErrorNotACrash) {
    world->RegisterScene("Empty", [this](engine::World& w) {
        w.CreateObject("DataManager")->AddComponent<DataManager>();
        maps = w.CreateObject("ResourcesManager")->AddComponent<ResourcesManager>();
        maps->numberMaps = 0;
    });
    ASSERT_TRUE(world->LoadScene("Empty"));
    // The message is expected as soon as the load returns, before GetMap is asked for anything.
    EXPECT_TRUE(log.Contains("numberMaps is 0"));
    EXPECT_EQ(maps->GetMap(), nullptr);
}

TEST_F(FlowFixture, ResourceLogsAreWrittenOnlyWhenTheirSwitchIsOn) {
    Start();
    Velkit::TKManager* hub = game->tkManager();
    hub->tkConfig.activeLogs = Velkit::TKLogCategories::NONE;
    EXPECT_EQ(maps->LoadIterator<Prefab<Map>>("Maps/Map").size(), 6u);
    EXPECT_FALSE(log.Contains("Ressource Loader"));
    hub->tkConfig.activeLogs = Velkit::TKLogCategories::RESOURCES_LOADING;
    // Starting at index 2 leaves Map2 to Map5, the four that the log line counts.
    const auto series = maps->LoadIterator<Prefab<Map>>("Maps/Map", 2);
    ASSERT_EQ(series.size(), 4u);
    EXPECT_EQ(series.front()->path(), "Maps/Map2");
    EXPECT_TRUE(log.Contains("[Velkit - Ressource Loader] [Maps/Map] : 4 Map load !"));
}

TEST_F(FlowFixture, ADictionaryHoldsEveryTemplateOfTheFolderByName) {
    Start();
    const auto all = maps->LoadDictionary<Prefab<Map>>("Maps/");
    std::vector<std::string> names;
    for (const auto& [name, prefab] : all) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Map0", "Map1", "Map2", "Map3", "Map4", "Map5"}));
}

struct Settings {
    int laps = 0;
    std::string name;
};
// nlohmann::json finds this by argument-dependent lookup, so it has to stay in the namespace of
// Settings. A missing key makes at throw.
void from_json(const nlohmann::json& j, Settings& s) {
    j.at("laps").get_to(s.laps);
    j.at("name").get_to(s.name);
}

TEST_F(FlowFixture, JsonResourcesParseOrFallBackToTheDefault) {
    Start();
    game->tkManager()->tkConfig.activeLogs = Velkit::TKLogCategories::RESOURCES_LOADING;
    // Points the loader at a scratch folder. Resources are asked for without the .json ending.
    maps->resourcesFolder = ::testing::TempDir();
    const std::string file = maps->resourcesFolder + "/flow_settings.json";
    std::ofstream(file) << R"({"laps": 3, "name": "meadow"})";
    const Settings read = maps->LoadJson<Settings>("flow_settings");
    EXPECT_EQ(read.laps, 3);
    EXPECT_EQ(read.name, "meadow");
    const Settings missing = maps->LoadJson<Settings>("no_such_settings");
    EXPECT_EQ(missing.laps, 0);
    EXPECT_TRUE(log.Contains("[JSON]: no_such_settings not found !"));
    std::remove(file.c_str());
}

TEST_F(FlowFixture, UnloadRequestsOfOneFrameMakeOneUnload) {
    Start();
    int unloads = 0;
    maps->onUnloadUnusedAssets.Subscribe([&] { ++unloads; });
    maps->UnloadUnusedAssets();
    maps->UnloadUnusedAssets();
    Step();
    EXPECT_EQ(unloads, 1);
    // A second frame without a request shows that the merged one left nothing pending.
    Step();
    EXPECT_EQ(unloads, 1);
    maps->UnloadUnusedAssets();
    Step();
    EXPECT_EQ(unloads, 2);
}

}  // namespace
}  // namespace flow_test
