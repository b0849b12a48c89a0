// Undo on the largest configuration (four subnets, each with 36 nodes and 128 commands):
// - the memory of a history of 1,000 steps of every kind, and of 1,000 steps a fifth of which
//   renumber a whole subnet (goal: at most 20 MB);
// - one undo of a node deletion that took 128 commands with it, beside the deletion itself
//   (goal: at most 1.5 times its time).

#include "editor/CellEditor.h"
#include "editor/ConfigEditor.h"
#include "editor/EditCommands.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/StoreTexts.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tk880;

// Answers in place of a user, so edits run unattended: messages are dropped and each question gets
// yes or OK, which lets an edit that asks for confirmation go ahead.
class YesPrompter : public Prompter {
public:
    void inform(const std::string&, const std::string&, PromptIcon) override {}
    bool askYesNo(const std::string&, const std::string&, PromptIcon) override { return true; }
    bool askOkCancel(const std::string&, const std::string&, PromptIcon) override { return true; }
};

// Lowercase digits without a prefix or padding: 0x4002 gives "4002" and 10 gives "a".
std::string hex(int v)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", v);
    return buffer;
}

// Every subnet full. Port 0's first node owns all 128 commands when `oneOwner` is set; the
// others spread their commands over all nodes.
void fillLargest(State& state, bool oneOwner)
{
    state.model.deviceType = 2;
    // The reset takes the model, so the device type has to be set before it.
    state.store().reset(state.model, state.flags);
    for (int p = 0; p < kPortCount; ++p) {
        CONFIG& port = state.store().ports[static_cast<size_t>(p)];
        port[Slot::Protocol] = std::string(text::kModbusMaster);
        port.nodeCount = kNodeLimit;
        for (int n = 0; n < kNodeLimit; ++n) {
            NodeEntry& node = port.nodes[static_cast<size_t>(n)];
            node = defaultNodeEntry();
            node.address = std::to_string(n + 1);
            node.name = nodeLabel(node.address);
            // Packs eight nodes to a status address, so no two nodes of a subnet share a bit: n =
            // 13 gives address "1", bit "5".
            node.statusAddress = hex(n / 8);
            node.statusBit = std::to_string(n % 8);
        }
        port.commandCount = kCommandLimit;
        static const char* const kCodes[] = {"1", "2", "3", "4", "5", "6", "15", "16"};
        for (int c = 0; c < kCommandLimit; ++c) {
            CommandEntry& command = port.commands[static_cast<size_t>(c)];
            command = defaultCommandEntry();
            // Node numbers count from 1. Spread out, 128 commands over 36 nodes give nodes 1 to 20
            // four each and nodes 21 to 36 three each; node 1, for one, gets c = 0, 36, 72 and
            // 108.
            command.nodeNumber = p == 0 && oneOwner ? 1 : c % kNodeLimit + 1;
            command.nodeAddress = std::to_string(command.nodeNumber);
            command.functionCode = kCodes[c % 8];
            command.registerStart = std::to_string(100 * c);
            command.dataCount = std::to_string(c % 10 + 1);
            // Even commands map from 0 up and odd ones from 0x4000 up, so addresses within a
            // subnet stay distinct: c = 2 gives "4", c = 3 gives "4006".
            command.mapAddress = hex(c % 2 ? 0x4000 + 2 * c : 2 * c);
            command.byteCount = std::to_string(c % 10 + 1);
            command.checkType = "CRC";
        }
    }
}

// One complete editor without a window. Members are built in the order declared, not in the order
// of the initialiser list: `state` and `prompter` must stay above `editor`, and `editor` above
// `cells` and `commands`, which are handed references to them.
struct Desk {
    explicit Desk(bool oneOwner) : editor(state), cells(editor, prompter), commands(editor, prompter)
    {
        fillLargest(state, oneOwner);
        // The configuration was written straight into the store, past the editor, so the tree has
        // to be rebuilt before anything can be selected in it.
        editor.rebuildRoots();
        editor.rebuildAll();
    }

    State state;
    YesPrompter prompter;
    ConfigEditor editor;
    CellEditor cells;
    EditCommands commands;
};

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_UndoOfANodeDeletionWith128Commands(benchmark::State& bench)
{
    Desk d(true);
    const ItemId root = d.editor.tree().portRoot(0);
    double deleting = 0;
    double undoing = 0;
    for (auto _ : bench) {
        // The node is looked up anew each round, since the previous round deleted it and brought
        // it back. Selecting it stays outside both timed spans.
        d.editor.selectItem(d.editor.tree().findChild(root, 1));
        const auto t0 = std::chrono::steady_clock::now();
        d.commands.deleteNode();
        const auto t1 = std::chrono::steady_clock::now();
        d.editor.undo();
        const auto t2 = std::chrono::steady_clock::now();
        deleting += seconds(t1 - t0);
        undoing += seconds(t2 - t1);
        // Only the undo counts as the iteration's time; the deletion is reported through the
        // counters below.
        bench.SetIterationTime(seconds(t2 - t1));
        if (d.state.store().ports[0].commandCount != kCommandLimit)
            bench.SkipWithError("the undo did not bring the commands back");
    }
    const auto n = static_cast<double>(bench.iterations());
    bench.counters["delete_us"] = deleting / n * 1e6;
    bench.counters["undo_us"] = undoing / n * 1e6;
    // A ratio of the totals over all iterations, to hold against the goal of 1.5: 300 us of
    // undoing for 200 us of deleting gives 1.5.
    bench.counters["undo_per_delete"] = deleting > 0 ? undoing / deleting : 0;
}
BENCHMARK(BM_UndoOfANodeDeletionWith128Commands)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One random edit of the kinds the editor has; returns whether it was tried.
void randomEdit(Desk& d, std::mt19937& rng)
{
    ConfigTree& tree = d.editor.tree();
    // `n` must not be 0. Every choice draws from the one generator, so adding, dropping or
    // reordering a draw changes all edits after it for the same seed.
    const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const std::vector<ItemId>& roots = tree.roots();
    const ItemId root = roots[pick(roots.size())];
    ItemId item = root;
    // Where there are children to descend to, a quarter of the edits stay on the subnet, three
    // eighths go to a node and three eighths to a command.
    if (!tree.children(root).empty() && pick(4) != 0) {
        item = tree.children(root)[pick(tree.children(root).size())];
        if (!tree.children(item).empty() && pick(2) == 0)
            item = tree.children(item)[pick(tree.children(item).size())];
    }
    d.editor.selectItem(item);
    static const char* const kTyped[] = {"7", "200", "1500", "2a", "4010", "3", "12", "0", "99"};
    // Weights by case count: three in ten type a text, two in ten pick from a list, and the other
    // five kinds get one in ten each.
    switch (pick(10)) {
    case 0:
    case 1:
    case 2:
        // The column is random, so the click may open another kind of editor or none; then nothing
        // is typed, and the try may add no step.
        if (d.cells.click(static_cast<int>(pick(12)), 1) == CellEditorKind::Edit)
            d.cells.setEditText(kTyped[pick(std::size(kTyped))]);
        // Called whatever the click opened, so no cell editor is left over for the next edit.
        d.cells.closeEditors();
        break;
    case 3:
    case 4:
        if (d.cells.click(static_cast<int>(1 + pick(11)), 1) == CellEditorKind::Choice)
            d.cells.choiceSelected(static_cast<int>(pick(d.cells.choices().size())));
        d.cells.closeEditors();
        break;
    case 5:
        if (d.editor.enables().addNode)
            d.commands.addNode();
        break;
    case 6:
        if (d.editor.enables().deleteNode)
            d.commands.deleteNode();
        break;
    case 7:
        if (d.editor.enables().addCommand)
            d.commands.addCommand("3");
        break;
    case 8:
        if (d.editor.enables().deleteCommand)
            d.commands.deleteCommand();
        break;
    case 9:
        // Computing the addresses comes up about once in 200 edits (1/10 times 1/20); the other
        // draws copy the selected node and paste it at once.
        if (pick(20) == 0) {
            d.commands.computeAddresses();
        } else if (d.commands.canCopy()) {
            d.commands.copyNode();
            d.commands.pasteNode();
        }
        break;
    }
}

void BM_HistoryOf1000Steps(benchmark::State& bench)
{
    double bytes = 0;
    double heap = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        auto d = std::make_unique<Desk>(false);
        // Seeded afresh in each iteration, so all three repeat the same sequence of draws.
        std::mt19937 rng(16);
        // Taken once the desk is filled, so the growth leaves out the configuration and the tree
        // as first built.
        const size_t before = mallinfo2().uordblks;
        bench.ResumeTiming();
        // Counts steps in the history, not tries, because an edit may change nothing. The cap on
        // tries ends the loop if steps stop coming, and the check below then reports it.
        for (int tries = 0; d->editor.history().stepCount() < 1000 && tries < 100000; ++tries)
            randomEdit(*d, rng);
        bench.PauseTiming();
        if (d->editor.history().stepCount() < 1000)
            bench.SkipWithError("fewer than 1,000 steps");
        bytes = static_cast<double>(d->editor.history().memoryBytes());
        // Must be read before the desk is released. It covers whatever the edits left allocated,
        // in the tree and the store too, while `bytes` is the history's own count.
        heap = static_cast<double>(mallinfo2().uordblks - before);
        d.reset();
        bench.ResumeTiming();
    }
    bench.counters["history_MB"] = bytes / 1e6;
    bench.counters["heap_growth_MB"] = heap / 1e6;
}
BENCHMARK(BM_HistoryOf1000Steps)->Unit(benchmark::kMillisecond)->Iterations(3);

// The heavy end: every fifth step deletes the first node of a full subnet, which moves every
// later node and command down one slot; the others add a node and three commands to it again.
void BM_HistoryOf1000Renumberings(benchmark::State& bench)
{
    double bytes = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        auto d = std::make_unique<Desk>(false);
        bench.ResumeTiming();
        ConfigTree& tree = d->editor.tree();
        // A cycle makes five steps (one deletion, one node, three commands), so 200 cycles reach
        // 1,000, 50 on each of the four subnets; the cap of 400 leaves room to spare.
        for (int cycle = 0; d->editor.history().stepCount() < 1000 && cycle < 400; ++cycle) {
            const ItemId root = tree.portRoot(cycle % kPortCount);
            // At the start the first node owns four commands, so deleting it frees enough slots
            // for the three added below.
            d->editor.selectItem(tree.children(root).front());
            d->commands.deleteNode();
            d->editor.selectItem(root);
            d->commands.addNode();
            // The added node is taken from the end of the subnet's children, and has to be
            // selected for the commands to go to it.
            d->editor.selectItem(tree.children(root).back());
            for (int c = 0; c < 3; ++c)
                d->commands.addCommand("3");
        }
        bench.PauseTiming();
        if (d->editor.history().stepCount() < 1000)
            bench.SkipWithError("fewer than 1,000 steps");
        bytes = static_cast<double>(d->editor.history().memoryBytes());
        d.reset();
        bench.ResumeTiming();
    }
    bench.counters["history_MB"] = bytes / 1e6;
}
BENCHMARK(BM_HistoryOf1000Renumberings)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
