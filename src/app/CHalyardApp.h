#pragma once
// The application: the run's state, the start-up sequence, the document commands (new, open,
// save, save as, recent files), the close prompt and help.

#include "CommandRules.h"
#include "GuiPrompter.h"

#include "model/State.h"

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace tk880 {

class CHalyardDoc;
class CMainFrame;
class CHalyardView;
class ManualViewer;
class RecentFiles;
struct LinkContext;

// The application.
class CHalyardApp : public QObject {
    Q_OBJECT

public:
    // The settings live under the program's own name: ~/.config/TK-880/TK-880.conf.
    static constexpr const char* kSettingsOrganisation = "TK-880";
    static constexpr const char* kSettingsApplication = "TK-880";
    // Where earlier versions kept them; read once into the new place.
    static constexpr const char* kOldSettingsOrganisation = "Local AppWizard-Generated Applications";
    static constexpr const char* kStartTitle = "网关配置软件TK-880";
    static constexpr const char* kHelpFile = "TK-880软件说明书.chm";
    // The same manual as web pages, opened when the compiled one cannot be.
    static constexpr const char* kHelpPages = "manual/index.html";

    // Copies every value of `old` into `settings` the first time a run looks (a marker in
    // `settings` says it was done), unless `settings` already has values of its own. True when
    // something was copied.
    static bool importOldSettings(QSettings& settings, QSettings& old);

    // `settings` holds the recent-file list; the user's own settings when null.
    explicit CHalyardApp(std::unique_ptr<QSettings> settings = nullptr, QObject* parent = nullptr);
    ~CHalyardApp() override;

    // Start-up: the model selection, then the main window with a new document or the project file
    // named by the first argument. False when the user cancelled the model selection: the program
    // then ends without a window.
    bool initInstance(const QStringList& arguments);

    // File commands. Each returns whether it went through.
    bool onFileNew();
    // The new-document step without the model selection and the save question: the document
    // counts up, Modified clears, StoreFilled follows UploadFilled and the first view update runs.
    void newDocument();
    bool onFileOpen();
    bool onFileSave();
    bool onFileSaveAs();
    bool openDocumentFile(const QString& path);
    bool openRecentFile(const QString& path);
    // The close prompt; true when the window may close.
    bool queryClose();
    // The same prompt before New and Open replace a configuration with unsaved changes: true when
    // the configuration may be replaced (saved, or the user chose not to).
    bool saveModified();
    void onHelp();

    State& state() { return state_; }
    GuiPrompter& prompter() { return prompter_; }
    CMainFrame* mainFrame() const { return frame_.get(); }
    CHalyardView* view() const;
    CHalyardDoc& document() { return *doc_; }
    RecentFiles& recentFiles() { return *recent_; }
    // The program's own settings (the links keep theirs here too).
    QSettings& settings() { return *settings_; }
    LinkContext& links() { return *links_; }

    // Copy-and-paste enables of the tree's context menu; set by the node clipboard's owner.
    void setCommandContextSource(std::function<CommandContext()> source)
    {
        contextSource_ = std::move(source);
    }
    CommandContext commandContext() const { return contextSource_ ? contextSource_() : CommandContext{}; }

    // Where help looks for the manual (beside the program, then in ../share/tk880; the program's
    // directory by default) and how it opens it (the desktop's program for the file by default;
    // returns false when nothing could open it).
    void setHelpDirectory(const QString& directory) { helpDirectory_ = directory; }
    void setHelpOpener(std::function<bool(const QString&)> opener) { helpOpener_ = std::move(opener); }
    // Whether the desktop has a program for the compiled manual (nothing: it cannot tell). It can
    // take seconds, so it runs on a worker thread; the opening itself happens on the UI thread.
    void setHelpProbe(std::function<std::optional<bool>(const QString&)> probe)
    {
        helpProbe_ = std::move(probe);
    }
    // A Help still waiting for the probe.
    bool helpPending() const { return helpPending_; }
    // The manual shown inside the program when nothing else could open it; null while none is.
    ManualViewer* manualViewer() const;
    // The compiled manual Help opens: where it was found, or where it belongs beside the program.
    QString helpPath() const;

private:
    bool saveTo(const QString& path);
    QString suggestedSavePath() const;
    void updateTitle();
    void finishHelp(std::optional<bool> viewerKnown, const std::optional<QString>& compiled,
                    const std::optional<QString>& pages);

    State state_;
    GuiPrompter prompter_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<RecentFiles> recent_;
    std::unique_ptr<CHalyardDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
    // The jobs kept here are waited for when the application ends.
    std::unique_ptr<LinkContext> links_;
    std::function<CommandContext()> contextSource_;
    QString helpDirectory_;
    std::function<bool(const QString&)> helpOpener_;
    std::function<std::optional<bool>(const QString&)> helpProbe_;
    bool helpPending_ = false;
    QPointer<QThread> helpWorker_;
    QPointer<ManualViewer> manualViewer_;
};

}  // namespace tk880
