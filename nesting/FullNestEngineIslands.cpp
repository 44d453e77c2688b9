// The engine's worker threads: each is an island of the genetic search over item
// orders and orientations for the current stage, seeded by part-area orders and
// bred by crossover and mutation, taking in the engine's best now and then; some
// turn into separator islands that insert the missing parts into the best layout.

#include "nesting/FullNestEngine.h"

#include "nesting/EngineOperations.h"
#include "nesting/GeneticOperators.h"
#include "nesting/InsertAndCompress.h"
#include "nesting/SeparatorState.h"

#include <algorithm>
#include <random>
#include <thread>

namespace FullNest {

namespace {

constexpr auto ProgressInterval = std::chrono::milliseconds(100);
constexpr auto IdleStep = std::chrono::milliseconds(50);
constexpr int SeedKinds = 5;

// Each thread's own cache view gets an equal share of the budget, but at least 1 MiB (1u << 20).
// With 64 MiB and 8 threads a view gets 8 MiB; with 4 MiB the share of 512 KiB is raised to 1 MiB,
// so the views together may then exceed the option.
std::uint64_t CacheViewBudget(const EngineOptions& o, int threads)
{
    return std::max<std::uint64_t>(
        o.cacheBudgetBytes / static_cast<std::uint64_t>(std::max(threads, 1)), 1u << 20);
}

} // namespace

void FullNestEngine::islandWorker(int index)
{
    const PreparedNest& problem = *m_problem;
    const EngineOptions& o = problem.options;
    const ThreadSplit split = m_split;
    const Island role = split.roleOf(index);
    const int kind = role == Island::Cluster ? 1 : 0;
    // Separator islands count in the single-part group, because they breed like plain ones until
    // they switch. With 8 threads and 2 clusters, indices 0 to 5 form a group of 6, and indices 6
    // and 7 become 0 and 1 of the cluster group.
    const int groupSize = kind == 1 ? split.cluster : split.threads - split.cluster;
    const int groupIndex = kind == 1 ? index - (split.threads - split.cluster) : index;
    std::mt19937 rng(m_seed + static_cast<std::uint32_t>(index));
    // The floor of 3 keeps a filled population above the two individuals that breeding needs.
    const std::size_t populationSize = static_cast<std::size_t>(std::max(o.populationSize, 3));
    const std::uint64_t migrationInterval = static_cast<std::uint64_t>(std::max(o.migrationInterval, 1));
    NfpCacheLocal cache(*m_cacheView, CacheViewBudget(o, split.threads));

    std::shared_ptr<const Stage> islandStage;
    std::vector<int> items;
    std::vector<Individual> population;
    bool fixed = false;
    std::uint64_t generation = 0;
    auto lastProgress = std::chrono::steady_clock::now();

    const auto initialise = [&](const std::shared_ptr<const Stage>& stage) {
        // The stage is noted before any evaluation, so a cancelled start leaves it set with an
        // empty population; breed handles that case.
        islandStage = stage;
        population.clear();
        generation = 0;
        items = kind == 1 ? clusterItemList(*stage) : stage->items;
        // One item with one orientation has a single possible arrangement, so breed idles instead
        // of evaluating it again and again.
        fixed = items.size() == 1
            && problem
                    .geometries[static_cast<std::size_t>(
                        problem.items[static_cast<std::size_t>(items[0])].geometry)]
                    .orientations.size()
                == 1;
        const int level = m_rotationLevel.load();
        bool abandoned = false;
        for (int k = 0; k < SeedKinds && !abandoned; ++k) {
            // Deals the seed kinds round the group: among 3 islands, island 0 takes kinds 0 and 3,
            // island 1 takes 1 and 4, island 2 takes 2. In a group of more than five, the later
            // islands get none and start from a random individual below.
            if (k % groupSize != groupIndex) continue;
            Individual seed = MakeSeedIndividual(problem, items, k, rng, level);
            // False means the evaluation was cancelled and the layout is incomplete, so it must be
            // neither offered nor kept.
            if (!evaluate(seed, *stage, cache, nullptr, 0)) {
                abandoned = true;
                break;
            }
            offerBest(seed, *stage, kind, ImprovementSource::Seed, true);
            population.push_back(std::move(seed));
        }
        if (!abandoned && population.empty()) {
            Individual start = MakeRandomIndividual(problem, items, rng, level);
            if (evaluate(start, *stage, cache, nullptr, 0)) {
                offerBest(start, *stage, kind, ImprovementSource::Seed, true);
                population.push_back(std::move(start));
            } else {
                abandoned = true;
            }
        }
        SortPopulation(population);
        if (abandoned || population.empty()) return;
        // The mutants all come from the best starting individual, which stays at index 0 until the
        // sort after the loop. The rotation level is read again for each one, so a level opened
        // meanwhile is used at once.
        while (!m_stop.load() && population.size() < populationSize) {
            Individual mutant
                = MakeSeedMutant(population[0], problem, rng, o.mutationPercent, m_rotationLevel.load());
            if (!evaluate(mutant, *stage, cache, &population[0], 0)) break;
            offerBest(mutant, *stage, kind, ImprovementSource::SeedMutant, true);
            population.push_back(std::move(mutant));
        }
        SortPopulation(population);
        // Once every single-part island has its starting population (all the
        // seed orders and their mutants), every better layout is shown.
        if (kind == 0 && m_islandsStarted.fetch_add(1) + 1 >= groupSize) releaseSnapshots(*stage);
    };

    // One child; false when the thread should end.
    const auto breed = [&](const std::shared_ptr<const Stage>& stage) {
        if (population.size() < 2 || fixed) {
            std::this_thread::sleep_for(IdleStep);
            // With nothing to breed from, forgetting the stage makes the next pass of the worker
            // loop initialise again.
            if (population.empty()) islandStage.reset();
            return true;
        }
        const int n = static_cast<int>(population.size());
        const int a = PickParentIndex(n, rng, -1);
        const int b = PickParentIndex(n, rng, a);
        const int level = m_rotationLevel.load();
        Individual child;
        const Individual* parent = nullptr;
        ImprovementSource source = ImprovementSource::Crossover;
        // The draw is 0 to 99, so a restartPercent of 5 restarts on 0 to 4, and 0 never restarts.
        // A restarted child has no parent whose placements could be reused.
        if (static_cast<int>(std::uniform_int_distribution<int>(0, 99)(rng)) < o.restartPercent) {
            child = MakeRandomIndividual(problem, items, rng, level);
            source = ImprovementSource::RandomRestart;
        } else {
            child = crossover(
                population[static_cast<std::size_t>(a)], population[static_cast<std::size_t>(b)], rng);
            mutate(child, problem, rng, o.mutationPercent, level);
            const Individual& pa = population[static_cast<std::size_t>(a)];
            const Individual& pb = population[static_cast<std::size_t>(b)];
            // The parent sharing the longer prefix saves more placing: 7 common positions with b
            // against 4 with a picks b, and a tie picks a. The pointer refers into the population,
            // so it may be used only until the population changes below.
            parent = CommonPrefix(child, pb) > CommonPrefix(child, pa) ? &pb : &pa;
        }
        const double threshold = population.back().layout.score;
        // A cancelled child ends the thread only on a stop. After a mere stage change the worker
        // goes on and initialises for the new stage.
        if (!evaluate(child, *stage, cache, parent, threshold)) return !m_stop.load();
        offerBest(child, *stage, kind, source, true);
        // The child replaces the worst individual, so the population keeps its size. Sorting again
        // restores the order that the threshold and the migration rely on: best first, worst last.
        if (LayoutBetter(child.layout, population.back().layout)) {
            population.back() = std::move(child);
            SortPopulation(population);
        }
        // Counts children evaluated to the end, restarts included: an interval of 50 looks for a
        // migrant after children 50, 100 and so on. The migrant overwrites the last individual, so
        // the order must be restored.
        if (++generation % migrationInterval == 0
            && takeMigrant(kind, islandStage->number, population[0].layout, population.back()))
            SortPopulation(population);
        return true;
    };

    while (!m_stop.load()) {
        // Runs before the stage is read, so when checkStall closes a stage this same pass already
        // picks up its successor.
        if (index == 0) {
            advanceRotation();
            checkStall();
        }
        if (role == Island::Separator && m_separatorsStarted.load()) {
            // An island that turns separator may never finish its population.
            if (const std::shared_ptr<const Stage> stage = currentStage()) releaseSnapshots(*stage);
            separatorWorker(index);
            return;
        }
        const std::shared_ptr<const Stage> stage = currentStage();
        // completeStage drops the stage when the run ends, which is how the workers learn that no
        // work is left.
        if (!stage) return;
        if (islandStage && islandStage->number == stage->number) {
            if (!breed(stage)) return;
            if (index == 0 && m_second) {
                // Progress goes out between two children, so a long evaluation delays it. The
                // interval counts from before the callback, so time spent in the callback is part
                // of it.
                const auto t = std::chrono::steady_clock::now();
                if (t - lastProgress > ProgressInterval) {
                    const EngineSnapshot s = snapshot();
                    deliver(m_second, s);
                    lastProgress = t;
                }
            }
        } else {
            initialise(stage);
        }
    }
}

void FullNestEngine::separatorWorker(int index)
{
    const PreparedNest& problem = *m_problem;
    // Raised before each attempt, so seed 1 on index 2 starts at 15839 and first uses 15840.
    // Threads with neighbouring indices share no seed until one has made 7919 attempts.
    std::uint32_t attemptSeed = SeparatorSeed(m_seed, index);
    NfpCacheLocal cache(*m_cacheView, CacheViewBudget(problem.options, m_split.threads));
    SeparatorResume resume;
    int lastNumber = -1;

    while (!m_stop.load()) {
        std::shared_ptr<const Stage> stage;
        Layout working;
        {
            // Stage and best are copied under one lock so that they belong together; the long
            // attempt then works on the copy without holding up other threads. Without a best the
            // copy stays empty and the plan answers with a wait.
            std::lock_guard lock(m_lock);
            stage = m_stage;
            if (stage && m_hasBest) working = m_best;
        }
        if (!stage) return;
        const SeparatorPlan plan = planSeparatorAttempt(*stage, &working, SteadyNanoseconds());
        if (plan.waitMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(plan.waitMs));
            continue;
        }
        // What earlier attempts left for resuming belongs to one stage and must not carry over to
        // another container or set of items.
        if (stage->number != lastNumber) {
            resume = SeparatorResume {};
            lastNumber = stage->number;
        }
        ++attemptSeed;
        const std::function<bool()> stop = stopPredicate(stage->number);
        const bool ok = InsertAndCompress(problem, cache, working, plan.insert, plan.deadlineNs,
            static_cast<int>(attemptSeed), nullptr, nullptr, stop, &resume, m_rotationLevel.load());
        // The stage may have closed during the attempt; its result would then describe a container
        // copy that is no longer being filled.
        if (!ok || m_stop.load() || m_stageNumber.load() != stage->number) continue;
        working.stage = stage->copy;
        Individual found;
        std::vector<const Placement*> byX;
        for (const Placement& p : working.placements)
            byX.push_back(&p);
        // The attempt yields positions but no order, so one is rebuilt from left to right: items
        // at x 40, 0 and 15 are listed as 0, 15, 40. Equal x values keep their placement order.
        std::stable_sort(
            byX.begin(), byX.end(), [](const Placement* a, const Placement* b) { return a->x < b->x; });
        // A single cluster item is enough to mark the whole layout as the cluster kind.
        bool cluster = false;
        for (const Placement* p : byX) {
            found.order.push_back(p->item);
            found.orientations.push_back(p->orientation);
            cluster = cluster || problem.items[static_cast<std::size_t>(p->item)].memberA >= 0;
        }
        found.layout = std::move(working);
        offerBest(found, *stage, cluster ? 1 : 0, ImprovementSource::InsertSeparate, false);
    }
}

bool FullNestEngine::takeMigrant(
    int islandKind, int stageNumber, const Layout& islandBest, Individual& worst) const
{
    std::lock_guard lock(m_lock);
    // The stage number is checked because the best may already belong to a newer stage with other
    // items. A layout merely equal to the island's best is refused, so an island does not take
    // back its own find.
    if (!m_hasBest || !m_bestFromSearch || m_bestIslandKind != islandKind || !m_stage
        || m_stage->number != stageNumber || !LayoutBetter(m_best, islandBest))
        return false;
    worst.order = m_bestIndividual.order;
    worst.orientations = m_bestIndividual.orientations;
    worst.layout = m_best;
    return true;
}

FullNestEngine::SeparatorPlan FullNestEngine::planSeparatorAttempt(
    const Stage& stage, const Layout* best, std::int64_t nowNs) const
{
    SeparatorPlan plan;
    // A best for another container offers nothing to insert into, so it is treated like having no
    // best.
    if (!best || best->placements.empty() || best->container != stage.container) {
        plan.waitMs = SeparatorIdleMs;
        return plan;
    }
    std::unordered_set<int> placed;
    PlacedParts(*m_problem, best->placements, placed);
    // Keeps the stage's order: with items 4, 5, 6 and parts 4 and 6 placed, only 5 is left to
    // insert.
    for (const int i : stage.items)
        if (!placed.contains(i)) plan.insert.push_back(i);
    if (plan.insert.empty()) {
        plan.waitMs = SeparatorDoneMs;
        return plan;
    }
    plan.deadlineNs = nowNs + m_separatorAttemptNs;
    return plan;
}

} // namespace FullNest
