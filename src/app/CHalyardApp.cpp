#include "CHalyardApp.h"

#include "CHalyardDoc.h"
#include "CHalyardView.h"
#include "CMainFrame.h"
#include "DesktopOpen.h"
#include "LinkContext.h"
#include "LinkRouting.h"
#include "ManualViewer.h"
#include "PathBytes.h"
#include "RecentFiles.h"

#include "model/DataPaths.h"
#include "model/ProjectFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSettings>

namespace tk880 {

namespace {

// The path's own bytes, also where they are not UTF-8 (PathBytes.h).
std::string localPath(const QString& path)
{
    return localBytesOfPath(path).toStdString();
}

// The manual's file `name` beside the program living in `programDir` (the running one when empty).
std::optional<QString> findManual(QString programDir, const char* name)
{
    if (programDir.isEmpty())
        programDir = QCoreApplication::applicationDirPath();
    const std::optional<std::string> found = findDataFile(localPath(programDir), name);
    if (!found)
        return std::nullopt;
    return pathFromLocalBytes(QByteArray::fromStdString(*found));
}

}  // namespace

CHalyardApp::CHalyardApp(std::unique_ptr<QSettings> settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), links_(std::make_unique<LinkContext>())
{
    if (!settings_) {
        settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                QString::fromUtf8(kSettingsOrganisation),
                                                QString::fromUtf8(kSettingsApplication));
        QSettings old(QSettings::NativeFormat, QSettings::UserScope,
                      QString::fromUtf8(kOldSettingsOrganisation), QString::fromUtf8(kSettingsApplication));
        importOldSettings(*settings_, old);
    }
    recent_ = std::make_unique<RecentFiles>(*settings_);
    restoreEthernetChoice(*this);
    doc_ = std::make_unique<CHalyardDoc>();
    connect(doc_.get(), &CHalyardDoc::titleChanged, this, [this] { updateTitle(); });
    helpOpener_ = &openWithDesktop;
    helpProbe_ = [](const QString& path) {
        return desktopHandlesType(QMimeDatabase().mimeTypeForFile(path).name());
    };
}

bool CHalyardApp::importOldSettings(QSettings& settings, QSettings& old)
{
    static const QString marker = QStringLiteral("Settings/OldSettingsRead");
    if (settings.value(marker).toBool())
        return false;
    const bool fresh = settings.allKeys().isEmpty();
    const QStringList keys = fresh ? old.allKeys() : QStringList();
    for (const QString& key : keys)
        settings.setValue(key, old.value(key));
    settings.setValue(marker, true);
    settings.sync();
    return !keys.isEmpty();
}

CHalyardApp::~CHalyardApp()
{
    // A Help probe still running finishes first; what it would have opened is dropped with us.
    if (helpWorker_) {
        helpWorker_->wait();
        delete helpWorker_.data();  // its deleteLater may not have run yet
    }
    // The window goes first: it refers to the state, the document and the recent files.
    frame_.reset();
}

CHalyardView* CHalyardApp::view() const
{
    return frame_ ? frame_->view() : nullptr;
}

bool CHalyardApp::initInstance(const QStringList& arguments)
{
    const std::optional<DeviceChoice> model = prompter_.askModel();
    if (!model)
        return false;
    chooseDevice(state_.model, state_.flags, *model);

    frame_ = std::make_unique<CMainFrame>(*this);
    prompter_.setParent(frame_.get());

    // A file on the command line is opened instead of a new document. When it cannot be opened the
    // user still gets a window, with a new document.
    const QStringList files = arguments.mid(1);
    if (files.isEmpty() || !openDocumentFile(files.front()))
        onFileNew();

    frame_->placeOnScreen();
    // The title names the document from the start, as after every later New or Open.
    updateTitle();
    return true;
}

bool CHalyardApp::onFileNew()
{
    SharedFlags& flags = state_.flags;
    // Unsaved changes are asked about whatever made the configuration (a new document, an opened
    // file or an upload), and before the model dialog, so cancelling either keeps it as it is.
    if (!saveModified())
        return false;
    if (flags.newDocumentCount != 0) {
        const std::optional<DeviceChoice> model = prompter_.askModel();
        if (!model)
            return false;
        chooseDevice(state_.model, flags, *model);
    }
    newDocument();
    return true;
}

void CHalyardApp::newDocument()
{
    SharedFlags& flags = state_.flags;
    ++flags.newDocumentCount;
    doc_->reset();
    markUnmodified(state_);
    flags.storeFilled = flags.uploadFilled;
    const bool fresh = !flags.storeFilled;
    view()->onInitialUpdate();
    if (fresh)
        serialFirstViewUpdate(*this);
}

bool CHalyardApp::onFileOpen()
{
    const std::optional<QString> path = prompter_.askOpenPath();
    return path && saveModified() && openDocumentFile(*path);
}

bool CHalyardApp::openDocumentFile(const QString& path)
{
    std::string error;
    if (!loadProjectFile(state_, localPath(path), error, true)) {
        prompter_.inform(error, kAppTitle, PromptIcon::Warning);
        return false;
    }
    // The opened file is the configuration now, unchanged: changes given up at the save prompt
    // before it must not make closing ask about this file.
    markUnmodified(state_);
    ConfigEditor& editor = view()->editor();
    editor.rebuildRoots();
    editor.rebuildAll();
    doc_->setPath(path);
    recent_->add(path);
    frame_->updateRecentFiles();
    view()->onInitialUpdate();
    frame_->showPathStatus(QStringLiteral("已打开 "), shownPath(QDir::toNativeSeparators(doc_->path())));
    return true;
}

bool CHalyardApp::openRecentFile(const QString& path)
{
    if (!saveModified())
        return false;
    if (openDocumentFile(path))
        return true;
    recent_->remove(path);
    frame_->updateRecentFiles();
    return false;
}

bool CHalyardApp::onFileSave()
{
    if (doc_->path().isEmpty())
        return onFileSaveAs();
    return saveTo(doc_->path());
}

bool CHalyardApp::onFileSaveAs()
{
    const std::optional<QString> path = prompter_.askSavePath(suggestedSavePath());
    return path && saveTo(*path);
}

QString CHalyardApp::suggestedSavePath() const
{
    if (!doc_->path().isEmpty())
        return doc_->path();
    return doc_->title() + QString::fromUtf8(kProjectExtension);
}

bool CHalyardApp::saveTo(const QString& path)
{
    std::string error;
    if (!saveProjectFile(state_, localPath(path), error)) {
        prompter_.inform(error, kAppTitle, PromptIcon::Warning);
        return false;
    }
    doc_->setPath(path);
    recent_->add(path);
    frame_->updateRecentFiles();
    frame_->showPathStatus(QStringLiteral("已保存 "), shownPath(QDir::toNativeSeparators(doc_->path())));
    return true;
}

bool CHalyardApp::queryClose()
{
    return saveModified();
}

bool CHalyardApp::saveModified()
{
    if (!state_.flags.modified)
        return true;
    switch (prompter_.askSaveChanges()) {
    case SaveAnswer::No: return true;
    case SaveAnswer::Cancel: return false;
    case SaveAnswer::Yes: break;
    }
    // Going on only once the configuration is on disk: a cancelled file dialog or a failed save
    // keeps the window open and the configuration as it is, so no work is lost. A document with a
    // file is saved to it, as Save does; only an untitled one asks where.
    if (!doc_->path().isEmpty())
        return saveTo(doc_->path());
    const std::optional<QString> path = prompter_.askSavePath(suggestedSavePath());
    return path && saveTo(*path);
}

QString CHalyardApp::helpPath() const
{
    if (const std::optional<QString> found = findManual(helpDirectory_, kHelpFile))
        return *found;
    const QString directory =
        helpDirectory_.isEmpty() ? QCoreApplication::applicationDirPath() : helpDirectory_;
    return QDir(directory).filePath(QString::fromUtf8(kHelpFile));
}

void CHalyardApp::onHelp()
{
    if (helpPending_)
        return;
    const std::optional<QString> compiled = findManual(helpDirectory_, kHelpFile);
    const std::optional<QString> pages = findManual(helpDirectory_, kHelpPages);
    if (!compiled && !pages) {
        prompter_.inform("找不到帮助文件：" + QDir::toNativeSeparators(helpPath()).toStdString(), kAppTitle,
                         PromptIcon::Warning);
        return;
    }
    if (!compiled) {
        finishHelp(std::nullopt, compiled, pages);
        return;
    }
    // Asking the desktop about the compiled manual's type runs helper programs: off the UI
    // thread, so the window keeps painting meanwhile.
    helpPending_ = true;
    auto probe = helpProbe_;
    QThread* worker = QThread::create([this, probe, compiled, pages] {
        const std::optional<bool> known = probe ? probe(*compiled) : std::nullopt;
        QMetaObject::invokeMethod(
            this,
            [this, known, compiled, pages] {
                helpPending_ = false;
                finishHelp(known, compiled, pages);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    helpWorker_ = worker;
    worker->start();
}

ManualViewer* CHalyardApp::manualViewer() const
{
    return manualViewer_.data();
}

void CHalyardApp::finishHelp(std::optional<bool> viewerKnown, const std::optional<QString>& compiled,
                             const std::optional<QString>& pages)
{
    // The desktop's opener reports success once it has started, even without a program for the
    // file: the compiled manual goes to it only when a viewer may be there.
    if (compiled && viewerKnown != false && helpOpener_(*compiled))
        return;
    // Many desktops have no viewer for the compiled manual: the same pages go to the browser.
    if (pages && helpOpener_(*pages))
        return;
    if (pages) {
        // No browser either: the pages inside the program.
        if (!manualViewer_)
            manualViewer_ = new ManualViewer(*pages, frame_.get());
        manualViewer_->show();
        manualViewer_->raise();
        manualViewer_->activateWindow();
        return;
    }
    prompter_.inform("无法打开帮助文件：" +
                         QDir::toNativeSeparators(compiled.value_or(QString())).toStdString(),
                     kAppTitle, PromptIcon::Warning);
}

void CHalyardApp::updateTitle()
{
    if (frame_)
        frame_->setDocumentTitle(doc_->title() + QStringLiteral(" - ") +
                                 QString::fromUtf8(CHalyardDoc::kWindowTitle));
}

}  // namespace tk880
