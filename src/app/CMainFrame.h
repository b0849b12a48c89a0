#pragma once
// The main window: menus, the dockable toolbar, the status bar and the form view. Every command
// is an action here, enabled by the command rules; later parts of the program connect to
// action(id) for the commands this window does not carry out itself.

#include <QMainWindow>
#include <QMargins>

#include <cstddef>
#include <map>
#include <utility>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace tk880 {

class InPlaceEditors;

class CHalyardApp;
class CHalyardView;

// The main window.
class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 600;

    explicit CMainFrame(CHalyardApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CHalyardView* view() const { return view_; }
    QAction* action(int id) const;
    QToolBar* toolBar() const { return toolBar_; }
    QMenu* contextMenu() const { return contextMenu_; }
    QLabel* statusText() const { return statusText_; }
    // The chosen model, shown at the right of the status bar all the time.
    QLabel* modelText() const { return modelText_; }
    // A short message in the status bar for a few seconds; the idle text comes back after it.
    void showStatus(const QString& message, int milliseconds = kStatusMilliseconds);
    static constexpr int kStatusMilliseconds = 4000;
    // The window title without the unsaved-changes marker; the frame adds the marker while
    // Modified is set.
    void setDocumentTitle(const QString& title);
    const QString& documentTitle() const { return documentTitle_; }
    // The recent-file entries currently in the File menu.
    QList<QAction*> recentActions() const { return recentActions_; }

    // Applies every command's enable rule; runs on idle too, as the flags change from many places.
    void updateCommandUi();
    void updateRecentFiles();
    // The first placement: the size and position of the last run when the settings hold them
    // (and they are on a screen), otherwise 1000 x 600 made to fit the screen's available area and
    // centred on it, again once the window system tells the frame's size.
    void placeOnScreen();
    void centreOnScreen();
    // Where a window of client size `client` with `frame` around it goes inside `available`:
    // shrunk to fit when it is larger, centred, its title bar never above the area. Returns the
    // client rectangle.
    static QRect fitAndCentre(const QRect& available, const QSize& client, const QMargins& frame);
    // Keeps the window's size, position and divider in the settings for the next run.
    void saveLayout();
    // A status message with a path in it, the path elided in the middle to the room there is; the
    // whole text is the tooltip.
    void showPathStatus(const QString& prefix, const QString& path, int milliseconds = kStatusMilliseconds);
    // The longest a recent-file entry may be drawn; longer paths are elided in the middle.
    int recentEntryWidth() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    // Commits a value still open in the grid's editor, as leaving the editor would. Menu and
    // toolbar commands do not take the focus, so without this Save (or a download) would run on
    // the store without the value the user just typed.
    void commitOpenEditor();
    void updateTitleAndModel();
    // Where the undo history stands: a refusal's text goes once it has moved.
    std::pair<size_t, size_t> historyMark() const;

    CHalyardApp& app_;
    CHalyardView* view_ = nullptr;
    std::map<int, QAction*> actions_;
    QMenu* fileMenu_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QAction* recentPlaceholder_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QList<QAction*> recentActions_;
    QToolBar* toolBar_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* modelText_ = nullptr;
    QString documentTitle_;
    int stateListener_ = 0;
    InPlaceEditors* editors_ = nullptr;
    QString refusal_;
    std::pair<size_t, size_t> refusalHistory_;
    bool centrePending_ = false;  // centre again once the frame's size is known
};

}  // namespace tk880
