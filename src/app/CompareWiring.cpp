/*
 * Builds the two finding lists of the main window and feeds them. The problems list is recomputed
 * from the state on each change that is not a flags change, while the differences list holds the
 * result of the last comparison until the next one. A file is loaded into a separate State, and a
 * gateway's configuration arrives as a snapshot through a read callback or from the check after a
 * download. Each comparison becomes list entries whose places are looked up in the open document's
 * model.
 */
#include "CompareWiring.h"

#include "CHalyardApp.h"
#include "CHalyardView.h"
#include "CMainFrame.h"
#include "CommandTable.h"
#include "FindingsList.h"
#include "GuiPrompter.h"
#include "LinkRouting.h"

#include "compare/ConfigCompare.h"
#include "compare/ItemPlaces.h"
#include "editor/ItemNames.h"
#include "editor/TreeLabels.h"
#include "model/ProjectFile.h"
#include "model/State.h"
#include "rules/ConfigProblems.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>

namespace tk880 {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Matches the displayed title exactly, access key included. If a title changes, this returns
// nullptr and insertAfter then leaves the action out of the menu without a message.
QMenu* menuTitled(CMainFrame& frame, const QString& title)
{
    for (QAction* a : frame.menuBar()->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// Puts `action` into `menu` right after `after`.
void insertAfter(QMenu* menu, QAction* after, QAction* action)
{
    if (!menu)
        return;
    // Qt can only insert before an action, so the one following `after` is looked up. With three
    // actions and `after` at index 0, the new one goes before index 1; at index 2, or when `after`
    // is absent (-1), it is appended.
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(after);
    if (at >= 0 && at + 1 < actions.size())
        menu->insertAction(actions[at + 1], action);
    else
        menu->addAction(action);
}

std::vector<FindingsList::Entry> differenceEntries(const ModelState& model,
                                                   const std::vector<Difference>& diffs)
{
    std::vector<FindingsList::Entry> entries;
    entries.reserve(diffs.size());
    for (const Difference& d : diffs)
        entries.push_back({QString::fromStdString(d.line()), placeOfDifference(model, d)});
    return entries;
}

}  // namespace

// The frame must already have its view, its menus and its actions, since all are looked up here.
// The lists and the count label are created before the first refreshProblems(), which writes to
// them.
CompareWiring::CompareWiring(CHalyardApp& app, CMainFrame& frame) : QObject(&frame), app_(app), frame_(frame)
{
    CHalyardView& view = *frame.view();
    problems_ = new FindingsList(QStringLiteral("问题"), QStringLiteral("problems"), view, true, &frame);
    differences_ =
        new FindingsList(QStringLiteral("差异"), QStringLiteral("differences"), view, false, &frame);
    frame.addDockWidget(Qt::BottomDockWidgetArea, problems_);
    frame.addDockWidget(Qt::BottomDockWidgetArea, differences_);
    // Side by side, so the keyboard's way round the window passes no tab bar.
    frame.splitDockWidget(problems_, differences_, Qt::Horizontal);
    differences_->hide();

    problemCount_ = new QLabel(&frame);
    problemCount_->setObjectName(QStringLiteral("problemCount"));
    frame.statusBar()->addPermanentWidget(problemCount_);

    compareFile_ = new QAction(QStringLiteral("比较文件..."), this);
    compareFile_->setObjectName(QStringLiteral("compareFile"));
    insertAfter(menuTitled(frame, QStringLiteral("文件(&F)")), frame.action(cmd::FileSaveAs), compareFile_);
    connect(compareFile_, &QAction::triggered, this, [this] {
        if (auto path = app_.prompter().askOpenPath())
            compareWithFile(*path);
    });

    compareGateway_ = new QAction(QStringLiteral("与网关比较"), this);
    compareGateway_->setObjectName(QStringLiteral("compareGateway"));
    insertAfter(menuTitled(frame, QStringLiteral("工具(&T)")), frame.action(cmd::Download), compareGateway_);
    connect(compareGateway_, &QAction::triggered, this, [this] {
        // ethernetRead keeps only a reference to this local callback. That works because its
        // transfer dialog runs in exec() and is finished before the call returns.
        const GatewayRead read = [this](const ConfigSnapshot& gateway, LinkKind link) {
            showGatewayDifferences(gateway, link);
        };
        // The link is chosen at each click, because the document's model can change while the
        // window is open.
        if (app_.state().model.isEthernetGateway())
            ethernetRead(app_, read);
        else
            serialRead(app_, read);
    });

    // Every change comes through the door; the list follows it, and nothing polls.
    listener_ = app.state().changes.subscribe([this](StateChange change) {
        // Flags changes leave the configuration's problems as listed, so they do not cost a full
        // rebuild.
        if (change != StateChange::Flags)
            refreshProblems();
    });
    refreshProblems();
}

CompareWiring::~CompareWiring()
{
    // The callback captures `this`, so it must be gone before the object is. This also requires
    // the application's state to outlive the wiring.
    app_.state().changes.unsubscribe(listener_);
}

void CompareWiring::refreshProblems()
{
    const State& state = app_.state();
    const std::vector<ConfigProblem> found = findConfigProblems(state);
    std::vector<FindingsList::Entry> entries;
    entries.reserve(found.size());
    for (const ConfigProblem& p : found)
        entries.push_back({QString::fromStdString(problemPlace(state, p) + ": " + p.message),
                           placeOfFinding(state.model, p.port, p.node, p.command, p.field)});
    problems_->setEntries(std::move(entries));
    problemCount_->setText(QStringLiteral("问题: %1").arg(found.size()));
}

bool CompareWiring::compareWithFile(const QString& path)
{
    // The file goes into a State of its own that starts from the document's model, so the open
    // document stays as it is.
    State other;
    other.model = app_.state().model;
    std::string error;
    if (!loadProjectFile(other, path.toStdString(), error)) {
        app_.prompter().inform(error, {}, PromptIcon::Warning);
        // The differences list still shows the previous comparison after a failed load.
        return false;
    }
    const State& state = app_.state();
    const std::vector<Difference> diffs = compareConfigurations(state.snapshot(), other.snapshot());
    std::vector<FindingsList::Entry> entries = differenceEntries(state.model, diffs);
    // An equal file gives one line without a place, so that the list does not look as if nothing
    // had run.
    if (entries.empty())
        entries.push_back({QStringLiteral("与“%1”相同").arg(QFileInfo(path).fileName()), {}});
    differences_->setWindowTitle(QStringLiteral("差异: %1").arg(QFileInfo(path).fileName()));
    differences_->setEntries(std::move(entries));
    differences_->show();
    return true;
}

void CompareWiring::showGatewayDifferences(const ConfigSnapshot& gateway, LinkKind link)
{
    const State& state = app_.state();
    // The link kind goes into the comparison here, unlike for a file.
    const std::vector<Difference> diffs = compareWithGateway(state.snapshot(), gateway, link);
    std::vector<FindingsList::Entry> entries = differenceEntries(state.model, diffs);
    if (entries.empty())
        entries.push_back({qs(kGatewayEqualText), {}});
    differences_->setWindowTitle(QStringLiteral("差异: 网关"));
    differences_->setEntries(std::move(entries));
    differences_->show();
}

bool readBackAfterDownload(QSettings& settings)
{
    // Reading back is on until the setting is stored as false.
    return settings.value(QStringLiteral("Download/ReadBack"), true).toBool();
}

std::string readBackVerdict(CHalyardApp& app, const ConfigSnapshot& gateway, LinkKind link)
{
    // The comparison is against the document as it is now, and showGatewayDifferences repeats it
    // for the list.
    const std::vector<Difference> diffs = compareWithGateway(app.state().snapshot(), gateway, link);
    if (diffs.empty())
        return std::string(kReadBackPassedText);
    // Without a main window or its wiring the verdict is still returned; only the list is skipped.
    if (CMainFrame* frame = app.mainFrame())
        if (auto* wiring = frame->findChild<CompareWiring*>())
            wiring->showGatewayDifferences(gateway, link);
    // A few lines here; all of them in the list.
    constexpr size_t kShown = 5;
    // With 7 differences the text holds five lines and then the total of 7; with exactly 5 there
    // is no closing line.
    std::string text(kReadBackFailedText);
    for (size_t i = 0; i < diffs.size() && i < kShown; ++i)
        text += "\n" + diffs[i].line();
    if (diffs.size() > kShown)
        text += "\n…（共" + std::to_string(diffs.size()) + "处，见“差异”列表）";
    return text;
}

}  // namespace tk880
