#pragma once
// The application: the run's state, the start-up sequence, the document commands (new, open,
// save, save as, recent files), the close prompt and help.

#include "CommandRules.h"
#include "GuiPrompter.h"

#include "model/State.h"

#include <QObject>
#include <QSettings>
#include <QStringList>

#include <functional>
#include <memory>

namespace tk880 {

class CHalyardDoc;
class CMainFrame;
class CHalyardView;
class RecentFiles;
struct LinkContext;

// The application.
class CHalyardApp : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kSettingsOrganisation = "Local AppWizard-Generated Applications";
    static constexpr const char* kSettingsApplication = "TK-880";
    static constexpr const char* kStartTitle = "网关配置软件TK-880";
    static constexpr const char* kHelpFile = "TK-880软件说明书.chm";
    // The same manual as web pages, opened when the compiled one cannot be.
    static constexpr const char* kHelpPages = "manual/index.html";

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
    void setCommandContextSource(std::function<CommandContext()> source) { contextSource_ = std::move(source); }
    CommandContext commandContext() const { return contextSource_ ? contextSource_() : CommandContext{}; }

    // Where help looks for the manual (beside the program, then in ../share/tk880; the program's
    // directory by default) and how it opens it (the desktop's program for the file by default;
    // returns false when nothing could open it).
    void setHelpDirectory(const QString& directory) { helpDirectory_ = directory; }
    void setHelpOpener(std::function<bool(const QString&)> opener) { helpOpener_ = std::move(opener); }
    // The compiled manual Help opens: where it was found, or where it belongs beside the program.
    QString helpPath() const;

private:
    bool saveTo(const QString& path);
    QString suggestedSavePath() const;
    void updateTitle();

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
};

}  // namespace tk880
