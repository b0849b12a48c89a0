#include "CMainFrame.h"

#include "Artwork.h"
#include "CAboutDlg.h"
#include "CHalyardApp.h"
#include "CHalyardView.h"
#include "CommandRules.h"
#include "CommandTable.h"
#include "CompareWiring.h"
#include "EditWiring.h"
#include "ExportCommand.h"
#include "ImportCommand.h"
#include "LinkRouting.h"
#include "PathBytes.h"
#include "RecentFiles.h"
#include "UndoActions.h"

#include "editor/ConfigEditor.h"
#include "editor/UndoHistory.h"
#include "editor/ui/ConfigTreeView.h"
#include "editor/ui/InPlaceEditors.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

namespace tk880 {

namespace {

const QString kGeometryKey = QStringLiteral("MainWindow/Geometry");
const QString kTreeWidthKey = QStringLiteral("MainWindow/TreeWidth");
const QString kMaximizedKey = QStringLiteral("MainWindow/Maximized");

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// The model the configuration is for, as the status bar names it.
std::string modelStatusText(const ModelState& model)
{
    std::string name;
    if (model.isKvs600en())
        name = modelName(ModelChoice::Kvs600en);
    else if (model.isKv610qt())
        name = modelName(ModelChoice::Kv610qt);
    else if (model.isKvs600qt())
        name = modelName(ModelChoice::Kvs600qt);
    else if (model.isSerialGateway()) {
        // The name the model dialog offers the type by, where it offers it.
        name = "串口配置网关 (类型 " + std::to_string(model.deviceType) + ")";
        for (const SerialGatewayEntry& gateway : kSerialGateways)
            if (gateway.deviceType == model.deviceType)
                name = std::string(gateway.name);
    }
    return name.empty() ? name : "设备型号：" + name;
}

}  // namespace

CMainFrame::CMainFrame(CHalyardApp& app, QWidget* parent) : QMainWindow(parent), app_(app)
{
    setWindowIcon(applicationIcon());
    view_ = new CHalyardView(app_.state(), this);
    setCentralWidget(view_);
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    resize(kWidth, kHeight);

    connect(view_, &CHalyardView::commandStateChanged, this, &CMainFrame::updateCommandUi);
    // The edit commands, the context menu, the conflict check and the automatic addresses.
    new EditWiring(app_, *this);
    // The problems list under the grid and the comparisons of File and Tools.
    new CompareWiring(app_, *this);
    resize(kWidth, kHeight);  // again, with the docks in their place
    // The property grid's in-place editors; their questions and messages go to the prompter.
    editors_ = new InPlaceEditors(*view_, app_.prompter());
    // A refused value says why for a few seconds; the description box keeps the row's help.
    connect(editors_, &InPlaceEditors::refused, this, [this](const QString& message) {
        showStatus(message);
        refusal_ = message;
        refusalHistory_ = historyMark();
    });
    connect(editors_, &InPlaceEditors::editorsChanged, this, &CMainFrame::updateCommandUi);
    // The enables follow every change of the state; nothing reads it on a timer.
    stateListener_ = app_.state().changes.subscribe([this](StateChange change) {
        // A refusal stays up only until the configuration moves on (an accepted edit, an undo).
        if (change == StateChange::Edit && !refusal_.isEmpty() && historyMark() != refusalHistory_) {
            if (statusBar()->currentMessage() == refusal_)
                statusBar()->clearMessage();
            refusal_.clear();
        }
        updateCommandUi();
        updateTitleAndModel();
    });
    updateCommandUi();
    updateTitleAndModel();
}

CMainFrame::~CMainFrame()
{
    // The subscribed callback captures this frame, so it must go before the frame does. The state
    // is still there: CHalyardApp declares state_ before frame_ and so destroys it later.
    app_.state().changes.unsubscribe(stateListener_);
}

QAction* CMainFrame::action(int id) const
{
    // Null for an id without an action, such as FileRecent. The set-up code uses the result
    // directly, so every id it names needs an entry in kCommands.
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::createActions()
{
    for (const CommandInfo& c : kCommands) {
        if (c.id == cmd::FileRecent)
            continue;  // stands in for the recent-file entries
        auto* a = new QAction(text(c.text), this);
        a->setObjectName(QStringLiteral("command%1").arg(c.id));
        a->setData(c.id);
        if (!c.shortcut.empty())
            a->setShortcut(QKeySequence(text(c.shortcut)));
        if (c.icon != 0) {
            a->setIcon(commandIcon(c.id));
            a->setToolTip(text(c.tooltip));
        }
        a->setIconVisibleInMenu(false);
        // Connected before the command's own handler, so it runs first.
        connect(a, &QAction::triggered, this, &CMainFrame::commitOpenEditor);
        actions_[c.id] = a;
    }
    connect(action(cmd::FileNew), &QAction::triggered, &app_, [this] { app_.onFileNew(); });
    connect(action(cmd::FileOpen), &QAction::triggered, &app_, [this] { app_.onFileOpen(); });
    connect(action(cmd::FileSave), &QAction::triggered, &app_, [this] { app_.onFileSave(); });
    connect(action(cmd::FileSaveAs), &QAction::triggered, &app_, [this] { app_.onFileSaveAs(); });
    connect(action(cmd::AppExit), &QAction::triggered, this, &QWidget::close);
    connect(action(cmd::HelpContents), &QAction::triggered, &app_, [this] { app_.onHelp(); });
    connect(action(cmd::About), &QAction::triggered, this,
            [this] { CAboutDlg(app_.settings(), this).exec(); });
    connect(action(cmd::Download), &QAction::triggered, &app_, [this] { routeDownload(app_); });
    connect(action(cmd::Upload), &QAction::triggered, &app_, [this] { routeUpload(app_); });
    connect(action(cmd::SerialSettings), &QAction::triggered, &app_, [this] { serialSettings(app_); });
    connect(action(cmd::EthernetSettings), &QAction::triggered, &app_, [this] { ethernetSettings(app_); });
    connect(action(cmd::IoMonitor), &QAction::triggered, &app_, [this] { ioMonitor(app_); });
    connect(action(cmd::Export), &QAction::triggered, &app_, [this] { exportDocument(app_); });
    connect(action(cmd::ExportCsv), &QAction::triggered, &app_, [this] { exportCsvDocument(app_); });
    connect(action(cmd::Import), &QAction::triggered, &app_, [this] { importDocument(app_); });
    connectUndoActions(action(cmd::EditUndo), action(cmd::EditRedo), view_->editor());
}

void CMainFrame::createMenus()
{
    fileMenu_ = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    fileMenu_->setToolTipsVisible(true);  // a recent entry shows its whole path
    fileMenu_->addAction(action(cmd::FileNew));
    fileMenu_->addAction(action(cmd::FileOpen));
    fileMenu_->addAction(action(cmd::FileSave));
    fileMenu_->addAction(action(cmd::FileSaveAs));
    fileMenu_->addSeparator();
    recentPlaceholder_ = fileMenu_->addAction(text(findCommand(cmd::FileRecent)->text));
    recentPlaceholder_->setEnabled(false);
    recentSeparator_ = fileMenu_->addSeparator();
    fileMenu_->addAction(action(cmd::AppExit));
    updateRecentFiles();

    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    edit->addAction(action(cmd::EditUndo));
    edit->addAction(action(cmd::EditRedo));
    edit->addSeparator();
    for (int id : {cmd::AddNode, cmd::DeleteNode, cmd::AddCommand, cmd::DeleteCommand})
        edit->addAction(action(id));
    // Copy and paste of a node from the menu and the keyboard too; a focused edit box keeps the
    // two keys for its text.
    edit->addSeparator();
    action(cmd::ContextCopyNode)->setShortcut(QKeySequence::Copy);
    action(cmd::ContextPasteNode)->setShortcut(QKeySequence::Paste);
    edit->addAction(action(cmd::ContextCopyNode));
    edit->addAction(action(cmd::ContextPasteNode));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    tools->addAction(action(cmd::SerialSettings));
    tools->addAction(action(cmd::EthernetSettings));
    tools->addSeparator();
    tools->addAction(action(cmd::Upload));
    tools->addAction(action(cmd::Download));
    tools->addSeparator();
    tools->addAction(action(cmd::ConflictCheck));
    tools->addAction(action(cmd::Export));
    tools->addAction(action(cmd::ExportCsv));
    tools->addAction(action(cmd::Import));
    tools->addAction(action(cmd::IoMonitor));
    tools->addAction(QStringLiteral("通信日志(&L)"), &app_, [this] { showLinkLog(app_); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(action(cmd::HelpContents));
    help->addSeparator();
    help->addAction(action(cmd::About));

    for (QMenu* menu : {fileMenu_, edit, tools, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandUi);

    contextMenu_ = new QMenu(this);
    for (int id : {cmd::ContextAddNode, cmd::ContextDeleteNode, cmd::ContextAddCommand,
                   cmd::ContextDeleteCommand, cmd::ContextCopyNode, cmd::ContextPasteNode})
        contextMenu_->addAction(action(id));
}

void CMainFrame::createToolBar()
{
    toolBar_ = new QToolBar(QStringLiteral("工具栏"), this);
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setMovable(true);
    toolBar_->setFloatable(true);
    for (int id : kToolbarLayout) {
        // Zero in the layout marks a separator; any other value must be the id of a command that
        // has an action.
        if (id == 0)
            toolBar_->addSeparator();
        else
            toolBar_->addAction(action(id));
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
}

void CMainFrame::createStatusBar()
{
    // A normal widget rather than a status message, so it comes back whenever a menu prompt or
    // tooltip text has been shown over it.
    statusText_ = new QLabel(QStringLiteral("就绪"), this);
    statusBar()->addWidget(statusText_, 1);
    modelText_ = new QLabel(this);
    modelText_->setAccessibleName(QStringLiteral("设备型号"));
    statusBar()->addPermanentWidget(modelText_);
    // A message is drawn where the idle text is: the idle text goes while it shows. (The bar does
    // this itself only for widgets visible at the time, so a message given before the window was
    // shown was drawn over it.)
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& message) {
        statusText_->setVisible(message.isEmpty());
        if (message.isEmpty())
            statusBar()->setToolTip(QString());
    });
}

std::pair<size_t, size_t> CMainFrame::historyMark() const
{
    const UndoHistory& history = view_->editor().history();
    return {history.stepCount(), history.position()};
}

void CMainFrame::showStatus(const QString& message, int milliseconds)
{
    statusText_->hide();
    statusBar()->setToolTip(QString());
    statusBar()->showMessage(message, milliseconds);
}

void CMainFrame::showPathStatus(const QString& prefix, const QString& path, int milliseconds)
{
    // The room left of the model's name, less the bar's margins (the bar spans the window, which
    // has its width before it is first shown and laid out).
    const QFontMetrics fm(statusBar()->font());
    // Every label kept at the bar's right (the model's name, the problem count) takes its room.
    int permanent = 0;
    for (QLabel* label : statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label != statusText_ && !label->isHidden())
            permanent += label->sizeHint().width() + 6;
    const int room = width() - permanent - fm.horizontalAdvance(prefix) - 3 * fm.averageCharWidth() - 24;
    const QString shown = fm.elidedText(path, Qt::ElideMiddle, std::max(room, 8 * fm.averageCharWidth()));
    showStatus(prefix + shown, milliseconds);
    statusBar()->setToolTip(prefix + path);
}

void CMainFrame::setDocumentTitle(const QString& title)
{
    // Kept without the star, which updateTitleAndModel() adds from the modified flag: plant
    // becomes *plant with unsaved changes and plant again once the flag clears.
    documentTitle_ = title;
    updateTitleAndModel();
}

void CMainFrame::updateTitleAndModel()
{
    const State& state = app_.state();
    const QString title = state.flags.modified ? QStringLiteral("*") + documentTitle_ : documentTitle_;
    if (windowTitle() != title)
        setWindowTitle(title);
    const QString model = QString::fromUtf8(modelStatusText(state.model).c_str());
    if (modelText_ && modelText_->text() != model)
        modelText_->setText(model);
}

void CMainFrame::updateCommandUi()
{
    const State& state = app_.state();
    CommandContext context = app_.commandContext();
    const EditEnables& enables = view_->editor().enables();
    context.canAddNode = enables.addNode;
    context.canDeleteNode = enables.deleteNode;
    context.canAddCommand = enables.addCommand;
    context.canDeleteCommand = enables.deleteCommand;
    undoContext(context, view_->editor(), editors_ && editors_->cells().openEditor() != CellEditorKind::None);
    updateUndoTexts(action(cmd::EditUndo), action(cmd::EditRedo), view_->editor());
    for (const auto& [id, a] : actions_)
        a->setEnabled(commandEnabled(id, state, context));
}

void CMainFrame::updateRecentFiles()
{
    for (QAction* a : recentActions_) {
        fileMenu_->removeAction(a);
        a->deleteLater();
    }
    recentActions_.clear();
    const QStringList& paths = app_.recentFiles().paths();
    recentPlaceholder_->setVisible(paths.isEmpty());
    const QFontMetrics fm(fileMenu_->font());
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        const QString native = shownPath(QDir::toNativeSeparators(path));
        const QString shown = fm.elidedText(native, Qt::ElideMiddle, recentEntryWidth());
        // An "&" in a path is a letter, not the entry's access key.
        QString label = shown;
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(label), this);
        a->setToolTip(native);
        a->setStatusTip(QString());
        connect(a, &QAction::triggered, &app_, [this, path] { app_.openRecentFile(path); });
        fileMenu_->insertAction(recentSeparator_, a);
        recentActions_.append(a);
    }
}

int CMainFrame::recentEntryWidth() const
{
    // About sixty characters of the menu's font, and never more than half the screen.
    const QFontMetrics fm(fileMenu_->font());
    int width = 60 * fm.averageCharWidth();
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        width = std::min(width, s->availableGeometry().width() / 2);
    return width;
}

QRect CMainFrame::fitAndCentre(const QRect& available, const QSize& client, const QMargins& frame)
{
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    const QSize size = client.boundedTo(room).expandedTo(QSize(1, 1));
    QRect outer(QPoint(0, 0), QSize(size.width() + frame.left() + frame.right(),
                                    size.height() + frame.top() + frame.bottom()));
    outer.moveCenter(available.center());
    // A frame larger than the area anyway (a minimum size) keeps its title bar on the screen.
    outer.moveTopLeft(
        QPoint(std::max(outer.left(), available.left()), std::max(outer.top(), available.top())));
    return QRect(outer.left() + frame.left(), outer.top() + frame.top(), size.width(), size.height());
}

void CMainFrame::placeOnScreen()
{
    QSettings& settings = app_.settings();
    // The divider the user left, once the view has its size to keep it inside.
    const int tree = settings.value(kTreeWidthKey, 0).toInt();
    auto restoreDivider = [this, tree] {
        if (tree > 0)
            view_->setTreeWidth(tree);
    };
    // The last run's place, when a screen still shows enough of it to grab the title bar.
    const QRect saved = settings.value(kGeometryKey).toRect();
    const QScreen* target =
        saved.isValid() ? QGuiApplication::screenAt(saved.topLeft() + QPoint(40, 10)) : nullptr;
    if (target) {
        const QRect available = target->availableGeometry();
        QRect r = saved;
        r.setSize(r.size().boundedTo(available.size()));
        r.moveRight(std::min(r.right(), available.right()));
        r.moveBottom(std::min(r.bottom(), available.bottom()));
        r.moveTopLeft(QPoint(std::max(r.left(), available.left()), std::max(r.top(), available.top())));
        setGeometry(r);
        show();
        if (settings.value(kMaximizedKey, false).toBool())
            showMaximized();
        restoreDivider();
        return;
    }
    resize(kWidth, kHeight);
    centreOnScreen();
    show();
    centreOnScreen();
    restoreDivider();
}

void CMainFrame::centreOnScreen()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // Until the window system has framed the window its frame is not known: centre again then.
    centrePending_ = isVisible() && frame.isNull();
    const QRect placed = fitAndCentre(screen->availableGeometry(), size(), frame);
    if (placed.size() != size())
        resize(placed.size());
    move(placed.left() - frame.left(), placed.top() - frame.top());
}

bool CMainFrame::event(QEvent* event)
{
    const bool result = QMainWindow::event(event);
    if (centrePending_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                           event->type() == QEvent::WindowActivate)) {
        if (frameGeometry() != geometry())
            centreOnScreen();
    }
    return result;
}

void CMainFrame::saveLayout()
{
    QSettings& settings = app_.settings();
    settings.setValue(kGeometryKey, isMaximized() || isFullScreen() ? normalGeometry() : geometry());
    settings.setValue(kMaximizedKey, isMaximized());
    if (view_->treeWidthSetByUser())
        settings.setValue(kTreeWidthKey, view_->treeWidth());
    settings.sync();
}

void CMainFrame::commitOpenEditor()
{
    if (editors_)
        editors_->cells().closeEditors();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    commitOpenEditor();
    if (app_.queryClose()) {
        saveLayout();
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace tk880
