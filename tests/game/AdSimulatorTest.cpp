// The simulator's --ads and --games options and their trace lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/game/SimRun.h"

using nlohmann::json;

using hop::test::RunSim;

namespace {

// Copies the matching lines, so the result does not depend on the vector passed in. Each line must
// have a "kind" field.
std::vector<json> OfKind(const std::vector<json>& lines, const std::string& kind) {
    std::vector<json> out;
    for (auto& l : lines)
        if (l["kind"] == kind) out.push_back(l);
    return out;
}

// Returns the first match, or null if there is none. The pointer leads into the vector passed in,
// which must outlive it. An empty ad matches any line with that op, including those without an
// "ad" field.
const json* Find(const std::vector<json>& lines, const std::string& op, const std::string& ad = "") {
    for (auto& l : lines)
        if (l["op"] == op && (ad.empty() || l.value("ad", "") == ad)) return &l;
    return nullptr;
}

TEST(AdSimulatorTest, TheServicesFollowTheirSettingsAndTraceEveryCallAndEvent) {
    auto lines = RunSim({"--seconds", "2", "--ads", "init=ok,fill=1,latency=0.2", "--games", "signin=fail,latency=0.1"});
    const auto ads = OfKind(lines, "ad");
    const json* init = Find(ads, "initialized");
    ASSERT_TRUE(init);
    EXPECT_EQ((*init)["value"], true);
    EXPECT_TRUE(Find(ads, "load", "rewarded"));
    const json* loaded = Find(ads, "loaded", "rewarded");
    ASSERT_TRUE(loaded);
    EXPECT_LT((*loaded)["t"].get<double>(), 1.0);
    const auto games = OfKind(lines, "games");
    ASSERT_TRUE(Find(games, "sign_in"));
    const json* answer = Find(games, "signed_in");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["success"], false);

    // Kept in a variable because Find returns pointers into it.
    auto failed = OfKind(RunSim({"--seconds", "2", "--ads", "init=fail"}), "ad");
    ASSERT_TRUE(Find(failed, "initialized"));
    EXPECT_EQ((*Find(failed, "initialized"))["value"], false);
    EXPECT_FALSE((*Find(failed, "initialized"))["error"].get<std::string>().empty());
    EXPECT_FALSE(Find(failed, "load"));
}

TEST(AdSimulatorTest, BadServiceSettingsExitWithStatusTwo) {
    for (const std::string args : {"--ads fill=2", "--ads bogus=1", "--ads rewarded=later", "--games signin=maybe",
                                   "--games latency=-3"}) {
        // Zero seconds keep the run short should the bad setting be accepted by mistake.
        const std::string cmd = std::string(HOPSCALE_SIM_PATH) + " --seconds 0 " + args + " >/dev/null 2>&1";
        // On POSIX std::system returns a wait status, from which WEXITSTATUS takes the exit code.
        EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2) << args;
    }
}

}  // namespace
