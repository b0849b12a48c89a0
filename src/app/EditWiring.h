#pragma once
// Connects the main window's edit commands, its context menu, the conflict check and the
// automatic addresses to the editor's operations, and holds the node clipboard of the view.

#include <QObject>

#include <memory>

namespace tk880 {

class CHalyardApp;
class CMainFrame;
class EditCommands;

class EditWiring : public QObject {
    Q_OBJECT

public:
    // Lives as a child of `frame`.
    EditWiring(CHalyardApp& app, CMainFrame& frame);
    ~EditWiring() override;

    EditCommands& commands() { return *commands_; }

    // "冲突检测": the conflict dialog, modal over the main window.
    void openConflictCheck();
    // The Delete key on the tree.
    void deleteSelected();

private:
    CHalyardApp& app_;
    CMainFrame& frame_;
    std::unique_ptr<EditCommands> commands_;
};

}  // namespace tk880
