// The pack maker plans a pack's files on every keystroke. This measures the
// plan of a large session against the least any plan must do: fold every
// planned path once into a hash set.
//
// FIGURE pack_plan_vs_fold_once: plan's time / the folding's time, same run.

#include "bench/Fastest.h"
#include "export/Fold.h"
#include "export/PackPlan.h"
#include "tests/export/Fixtures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace tarn::exportplan;
using fixtures::completeRig;

// 100 takes of six microphones and four mixes, every rate and length ticked:
// 15,000 files, all of one stem, so every name is shared between takes.
Input session()
{
    const char* const slots[] = {"grille_a", "grille_b", "grille_c", "grille_d", "room", "rear"};
    const char* const models[] = {"Shure SM57", "Sennheiser MD421", "Royer R-121", "Neumann U87",
                                  "AKG C414", "Beyer M160"};
    const char* const mixes[] = {"Main", "Warm", "Bright", "Tight low end"};
    Input in;
    in.title = "Orange 4x12 pack";
    in.author = "Blue Sky";
    in.licence = "Use these IRs in your own music.";
    in.selection = {true, true, true, true, true, true, true, true, false, false, false};
    in.rig = completeRig();
    for (std::int32_t n = 1; n <= 100; ++n) {
        PlanTake t;
        t.number = n;
        t.ticked = true;
        t.facts.rig = completeRig();
        for (std::size_t i = 0; i < 6; ++i) {
            tarn::library::TakeChannel c;
            c.ordinal = static_cast<std::int32_t>(i + 1);
            c.slot = slots[i];
            c.setup.micModel = tarn::library::Id<tarn::library::MicModelTag>(static_cast<std::int64_t>(i + 1));
            c.setup.radiusMm = 20.0 + 25.0 * static_cast<double>(i);
            c.setup.distanceMm = 25;
            c.setup.distanceUnit = "cm";
            t.facts.channels.push_back(c);
        }
        t.micTicked.assign(6, true);
        for (const char* name : mixes)
            t.mixes.push_back({name, std::vector<korvex::blend::Strip>(6), true});
        t.parts.author = in.author;
        t.parts.cabModel = "Orange PPC412";
        t.parts.names = channelTokens(
            t.facts.channels, [&](const auto& id) { return std::string(id ? models[id->value - 1] : ""); }, 12,
            false, n);
        in.takes.push_back(std::move(t));
    }
    return in;
}

const Input& theSession()
{
    static const Input in = session();
    return in;
}

void planOnce(benchmark::State& state)
{
    const Input& in = theSession();
    for (auto _ : state) {
        Plan p = plan(in);
        benchmark::DoNotOptimize(p.files.data());
    }
}

void foldOnce(benchmark::State& state)
{
    const Plan planned = plan(theSession());
    for (auto _ : state) {
        std::unordered_set<std::string> keys;
        keys.reserve(planned.files.size());
        for (const auto& file : planned.files)
            keys.insert(foldText(file.path.data(), file.path.size()));
        benchmark::DoNotOptimize(keys.size());
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Plan planned = plan(theSession());
    std::printf("%zu files, %zu problems\n", planned.files.size(), planned.problems.size());
    using Run = void (*)(benchmark::State&);
    const std::pair<const char*, Run> runs[] = {{"plan", planOnce}, {"fold_once", foldOnce}};
    for (const auto& [name, run] : runs)
        benchsupport::registerFastest(name, run, 15);
    benchmark::Initialize(&argc, argv);
    benchsupport::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    const double ratio = recorder.seconds["plan"] / recorder.seconds["fold_once"];
    std::printf("FIGURE pack_plan_vs_fold_once %.3f\n", ratio);
    return 0;
}
